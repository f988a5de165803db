#include "platform/net/TrustStore.h"

#include <sys/stat.h>

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <tuple>

#include "platform/base/LibCrypto.h"
#include "platform/base/Log.h"

namespace net::detail {

namespace {

// What tells one version of a CA file from another.
using FileVersion = std::tuple<std::string, dev_t, ino_t, off_t, std::int64_t, long>;

// A cache, as libcurl keeps one per handle: never destroyed, so that no exit handler frees a
// store after OpenSSL's own exit handler has run, or while a network thread still uses it.
struct Stores {
    std::mutex mutex;
    std::map<FileVersion, X509_STORE*> parsed;
};

Stores& stores() {
    static auto* parsed = new Stores;
    return *parsed;
}

// Whether one of the folders (a list, as OpenSSL takes it) holds certificates under their subjects'
// hashes ("1a2b3c4d.0"), where OpenSSL looks an issuer up as a chain needs it.
bool hashedFolders(const std::string& folders) {
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty()) continue;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name.size() >= 10 && name[8] == '.' &&
                name.find_first_not_of("0123456789abcdef") == 8 &&
                name.find_first_not_of("0123456789", 9) == std::string_view::npos)
                return true;
        }
    }
    return false;
}

// The system's trusted certificates. Where its folders are hashed (Debian's /etc/ssl/certs,
// which update-ca-certificates writes beside the bundle it makes of the same certificates), the
// store looks each issuer up there when a chain needs it. OpenSSL's default paths would parse
// the whole bundle first, 144 certificates: some 30 ms with 3.0's decoders, at every launch.
// Another bundle named by SSL_CERT_FILE, or folders without hashes, get OpenSSL's default paths.
X509_STORE* systemStore(const std::string& folders, bool bundleNamed) {
    const auto& crypto = base::libcrypto();
    X509_STORE* store = crypto.X509_STORE_new();
    if (!store) return nullptr;
    const bool loaded = !bundleNamed && hashedFolders(folders)
                            ? crypto.X509_STORE_load_path(store, folders.c_str()) == 1
                            : crypto.X509_STORE_set_default_paths(store) == 1;
    if (loaded) return store;
    crypto.X509_STORE_free(store);
    return nullptr;
}

std::string environmentOr(const char* name, const char* fallback) {
    const char* value = ::secure_getenv(name);
    return value && *value ? value : fallback;
}

// Whether SSL_CERT_FILE names a bundle other than the system's own (where the two paths lead).
bool otherBundle(const std::string& named, const char* system) {
    if (named.empty()) return false;
    std::error_code ec, ec2;
    const auto a = std::filesystem::canonical(named, ec),
               b = std::filesystem::canonical(system, ec2);
    return ec || ec2 || a != b;
}

}  // namespace

X509_STORE* trustStore(const std::string& caFile) {
    const auto& crypto = base::libcrypto();
    FileVersion version{caFile, 0, 0, 0, 0, 0};
    std::string folders, bundle;
    if (caFile.empty()) {
        // The environment's choices are part of what the store is.
        folders = environmentOr(crypto.X509_get_default_cert_dir_env(),
                                crypto.X509_get_default_cert_dir());
        bundle = environmentOr(crypto.X509_get_default_cert_file_env(), "");
        std::get<0>(version) = '\n' + folders + '\n' + bundle;
    } else {
        struct stat info {};
        if (::stat(caFile.c_str(), &info) != 0) {
            LOG_ERROR("cannot load trusted certificates from '{}'", caFile);
            return nullptr;
        }
        version = {caFile,       info.st_dev,         info.st_ino,
                   info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    }
    Stores& s = stores();
    std::lock_guard lock(s.mutex);
    auto found = s.parsed.find(version);
    if (found == s.parsed.end()) {
        X509_STORE* store = nullptr;
        if (caFile.empty()) {
            store = systemStore(folders, otherBundle(bundle, crypto.X509_get_default_cert_file()));
        } else if ((store = crypto.X509_STORE_new()) &&
                   crypto.X509_STORE_load_file(store, caFile.c_str()) != 1) {
            crypto.X509_STORE_free(store);
            store = nullptr;
        }
        if (!store) {
            LOG_ERROR("cannot load trusted certificates from '{}'",
                      caFile.empty() ? folders : caFile);
            return nullptr;
        }
        found = s.parsed.emplace(version, store).first;
    }
    if (crypto.X509_STORE_up_ref(found->second) != 1) return nullptr;
    return found->second;
}

}  // namespace net::detail
