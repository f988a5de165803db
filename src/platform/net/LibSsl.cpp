#include "platform/net/LibSsl.h"

namespace net::detail {

const LibSsl& libssl() {
    // OpenSSL 3's soname; it brings libcrypto.so.3, the same instance base::libcrypto() uses.
    static const LibSsl lib = base::loadRequiredLibrary<LibSsl>(
        "libssl.so.3", [](void* handle, LibSsl& l) { NET_LIBSSL_FUNCTIONS(BASE_LIBRARY_RESOLVE) });
    return lib;
}

}  // namespace net::detail
