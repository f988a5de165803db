#include "platform/net/LibCurl.h"

#include <atomic>

namespace net::detail {

namespace {
std::atomic<bool> loaded{false};
}  // namespace

bool curlLoaded() {
    return loaded.load(std::memory_order_acquire);
}

const LibCurl& curl() {
    // The soname of the interface curl.h describes (kept since 2006).
    static const LibCurl lib =
        base::loadRequiredLibrary<LibCurl>("libcurl.so.4", [](void* handle, LibCurl& l) {
            NET_LIBCURL_FUNCTIONS(BASE_LIBRARY_RESOLVE)
            l.curl_global_init(CURL_GLOBAL_DEFAULT);
            loaded.store(true, std::memory_order_release);
        });
    return lib;
}

}  // namespace net::detail
