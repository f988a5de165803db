#include "platform/net/LibCurl.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/base/Log.h"

namespace net::detail {

namespace {

// The soname of the interface curl.h describes (it has kept this one since 2006).
constexpr const char* kSoname = "libcurl.so.4";

[[noreturn]] void fail(const char* what, const char* detail) {
    LOG_ERROR("network: {} {}", what, detail);
    std::fprintf(stderr, "corvana: %s %s\n", what, detail);
    std::abort();
}

const LibCurl& load() {
    static LibCurl lib;
    void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) fail("cannot load libcurl:", ::dlerror());
#define NET_LIBCURL_RESOLVE(name)                                           \
    lib.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
    if (!lib.name) fail("libcurl has no", #name);
    NET_LIBCURL_FUNCTIONS(NET_LIBCURL_RESOLVE)
#undef NET_LIBCURL_RESOLVE
    lib.curl_global_init(CURL_GLOBAL_DEFAULT);
    return lib;
}

}  // namespace

const LibCurl& curl() {
    static std::once_flag once;
    static const LibCurl* lib = nullptr;
    std::call_once(once, [] { lib = &load(); });
    return *lib;
}

}  // namespace net::detail
