/*
 * Opens shared libraries and looks up their symbols, aborting with a logged and printed message on
 * failure, so callers get non-null pointers.
 */
#include "platform/base/RequiredLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "platform/base/Log.h"

namespace base {

namespace {

[[noreturn]] void missing(const char* what, const char* detail) {
    LOG_ERROR("{} {}", what, detail);
    std::fprintf(stderr, "corvana: %s %s\n", what, detail);
    std::abort();
}

}  // namespace

void* openRequiredLibrary(const char* soname) {
    // RTLD_NOW binds the library's functions here, so an unresolvable one fails now and not at a
    // later call.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) missing("cannot load a required library:", ::dlerror());
    return handle;
}

void* requiredSymbolAddress(void* library, const char* name) {
    void* address = ::dlsym(library, name);
    if (!address) missing("a required library has no", name);
    return address;
}

}  // namespace base
