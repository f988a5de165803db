#include "platform/net/LibSsl.h"

#include "platform/base/LibCrypto.h"

namespace net::detail {

const LibSsl& libssl() {
    static const LibSsl lib = [] {
        // libcrypto first: it sets OpenSSL up without an exit handler (see base::libcrypto()).
        (void)base::libcrypto();
        // OpenSSL 3's soname; it brings libcrypto.so.3, the same instance base::libcrypto() uses.
        return base::loadRequiredLibrary<LibSsl>("libssl.so.3", [](void* handle, LibSsl& l) {
            NET_LIBSSL_FUNCTIONS(BASE_LIBRARY_RESOLVE)
        });
    }();
    return lib;
}

}  // namespace net::detail
