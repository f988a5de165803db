#include "platform/net/LibCurl.h"

#include <unistd.h>

#include <atomic>

namespace net::detail {

namespace {
std::atomic<bool> loaded{false};
}  // namespace

bool curlLoaded() {
    return loaded.load(std::memory_order_acquire);
}

const LibCurl& curl() {
    // The build's own libcurl (HTTP and HTTPS only, few dependencies) where it has one and the
    // file is still there, else the system's under the soname of the interface curl.h describes.
#ifdef NET_LIBCURL_PATH
    static const char* const file =
        ::access(NET_LIBCURL_PATH, R_OK) == 0 ? NET_LIBCURL_PATH : "libcurl.so.4";
#else
    static const char* const file = "libcurl.so.4";
#endif
    static const LibCurl lib =
        base::loadRequiredLibrary<LibCurl>(file, [](void* handle, LibCurl& l) {
            NET_LIBCURL_FUNCTIONS(BASE_LIBRARY_RESOLVE)
            l.curl_global_init(CURL_GLOBAL_DEFAULT);
            loaded.store(true, std::memory_order_release);
        });
    return lib;
}

}  // namespace net::detail
