#include "platform/net/LibCurl.h"

namespace net::detail {

const LibCurl& curl() {
    // The soname of the interface curl.h describes (kept since 2006).
    static const LibCurl lib =
        base::loadRequiredLibrary<LibCurl>("libcurl.so.4", [](void* handle, LibCurl& l) {
            NET_LIBCURL_FUNCTIONS(BASE_LIBRARY_RESOLVE)
            l.curl_global_init(CURL_GLOBAL_DEFAULT);
        });
    return lib;
}

}  // namespace net::detail
