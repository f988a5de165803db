#include "platform/base/LibCrypto.h"

#include <atomic>

namespace base {

namespace {
std::atomic<bool> loaded{false};
}  // namespace

bool libcryptoLoaded() {
    return loaded.load(std::memory_order_acquire);
}

const LibCrypto& libcrypto() {
    // The soname of the OpenSSL 3 interface the headers describe; libssl and libcurl name the
    // same one, so the process holds a single instance whoever loads it first.
    static const LibCrypto lib =
        loadRequiredLibrary<LibCrypto>("libcrypto.so.3", [](void* handle, LibCrypto& l) {
            BASE_LIBCRYPTO_FUNCTIONS(BASE_LIBRARY_RESOLVE)
            // Before anything else sets OpenSSL up: no exit handler of its own. It would only
            // free memory the process gives back anyway, and it would have to run after every
            // user of TLS has stopped, whichever thread set OpenSSL up first.
            l.OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
            loaded.store(true, std::memory_order_release);
        });
    return lib;
}

}  // namespace base
