#pragma once

// libcurl, loaded on the first request or URL parse rather than at start-up: a launch that makes
// no request needs none of it. The build's own (scripts/build-libcurl) where it has one, else the
// system's. Internal to platform/net.

// The typed checks of curl.h turn its variadic entry points into macros, which member calls
// cannot go through.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include "platform/base/RequiredLibrary.h"

namespace net::detail {

// Each entry point the network code calls, by its own name.
#define NET_LIBCURL_FUNCTIONS(X) \
    X(curl_global_init)          \
    X(curl_easy_init)            \
    X(curl_easy_cleanup)         \
    X(curl_easy_setopt)          \
    X(curl_easy_getinfo)         \
    X(curl_easy_strerror)        \
    X(curl_free)                 \
    X(curl_multi_init)           \
    X(curl_multi_cleanup)        \
    X(curl_multi_add_handle)     \
    X(curl_multi_remove_handle)  \
    X(curl_multi_perform)        \
    X(curl_multi_poll)           \
    X(curl_multi_wakeup)         \
    X(curl_multi_info_read)      \
    X(curl_slist_append)         \
    X(curl_slist_free_all)       \
    X(curl_url)                  \
    X(curl_url_cleanup)          \
    X(curl_url_get)              \
    X(curl_url_set)

struct LibCurl {
    NET_LIBCURL_FUNCTIONS(BASE_LIBRARY_ENTRY)
};

// The loaded and globally initialised library: loads on the first call, from any thread (see
// base/RequiredLibrary.h).
const LibCurl& curl();

// Whether curl() has loaded the library, so a call to it returns at once.
bool curlLoaded();

}  // namespace net::detail
