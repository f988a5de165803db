#include "platform/net/TrustStore.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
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

}  // namespace

X509_STORE* trustStore(const std::string& caFile) {
    const auto& crypto = base::libcrypto();
    FileVersion version{caFile, 0, 0, 0, 0, 0};
    if (!caFile.empty()) {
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
        X509_STORE* store = crypto.X509_STORE_new();
        const bool loaded =
            store && (caFile.empty() ? crypto.X509_STORE_set_default_paths(store) == 1
                                     : crypto.X509_STORE_load_file(store, caFile.c_str()) == 1);
        if (!loaded) {
            if (store) crypto.X509_STORE_free(store);
            LOG_ERROR("cannot load trusted certificates from '{}'", caFile);
            return nullptr;
        }
        found = s.parsed.emplace(version, store).first;
    }
    if (crypto.X509_STORE_up_ref(found->second) != 1) return nullptr;
    return found->second;
}

}  // namespace net::detail
