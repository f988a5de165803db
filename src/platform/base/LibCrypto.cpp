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
            loaded.store(true, std::memory_order_release);
        });
    return lib;
}

}  // namespace base
