// libFuzzer target: the keychain's file as a damaged or foreign file may hold it, opened with
// the key of the key file (no keyring): its header ("CVK2" and where its key is kept, or "CVK1"),
// nonce, sealed items and tag. An input that starts with "plain:" is sealed here under that key
// with a good header first, so that the items themselves (a binary property list) are read too.
// Run by scripts/fuzz; its corpus is replayed by ctest.
#include <sys/stat.h>

#include <unistd.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/AtomicFile.h"
#include "platform/base/Digest.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/svc/Keychain.h"

namespace {

const std::array<std::uint8_t, 32> kKey = [] {
    std::array<std::uint8_t, 32> key{};
    key.fill(0x77);
    return key;
}();

std::string& root() {
    static std::string path;
    return path;
}

// A home and a key folder of the run's own (removed at its end), the key file holding kKey.
void prepare() {
    static bool done = [] {
        const char* tmp = std::getenv("TMPDIR");
        root() = std::string(tmp ? tmp : "/tmp") + "/keychain_fuzz." + std::to_string(::getpid());
        const std::string& root = ::root();
        std::atexit([] { (void)base::files::removeAll(::root()); });
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::setenv("CORVANA_HOME", (root + "/home").c_str(), 1);
        ::setenv("CORVANA_KEYCHAIN_DIR", (root + "/keys").c_str(), 1);
        (void)base::RunLoop::main();
        if (!base::files::createDirectories(root + "/keys") ||
            ::chmod((root + "/keys").c_str(), 0700) != 0 ||
            !base::files::createDirectories(
                base::files::join(base::files::libraryPath(), "Keychains")))
            std::abort();
        if (!base::writeFileAtomically(svc::Keychain::keyFilePath(), std::string(64, '7'), 0600)
                 .ok())
            std::abort();
        return true;
    }();
    (void)done;
}

// The file a build writes: header, nonce, the plain bytes sealed with AES-256-GCM, tag.
std::string sealed(std::string_view plain) {
    const std::string header = "CVK2f";
    std::array<std::uint8_t, 12> nonce{};
    nonce.fill(1);
    const auto body = base::sealAes256Gcm(
        kKey, nonce, std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()),
        std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
    return header + std::string(nonce.begin(), nonce.end()) + std::string(body.begin(), body.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    prepare();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kPlain = "plain:";
    const std::string file =
        input.starts_with(kPlain) ? sealed(input.substr(kPlain.size())) : std::string(input);
    if (!base::writeFileAtomically(svc::Keychain::path(), file).ok()) std::abort();
    svc::Keychain::resetForTesting();
    (void)svc::Keychain::dictionaryForKey("user");
    (void)svc::Keychain::isClosed();
    return 0;
}
