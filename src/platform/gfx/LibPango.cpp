#include "platform/gfx/LibPango.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/base/Log.h"

namespace gfx::engine {

namespace {

// Pango's Cairo binding; its own dependencies (Pango, GObject, GLib) come with it, and symbol
// lookups through its handle search them too.
constexpr const char* kSoname = "libpangocairo-1.0.so.0";

[[noreturn]] void fail(const char* what, const char* detail) {
    LOG_ERROR("text: {} {}", what, detail);
    std::fprintf(stderr, "corvana: %s %s\n", what, detail);
    std::abort();
}

const LibPango& load() {
    static LibPango lib;
    void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) fail("cannot load Pango:", ::dlerror());
#define GFX_PANGO_RESOLVE(name)                                             \
    lib.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
    if (!lib.name) fail("Pango has no", #name);
    GFX_PANGO_FUNCTIONS(GFX_PANGO_RESOLVE)
#undef GFX_PANGO_RESOLVE
    return lib;
}

}  // namespace

const LibPango& pango() {
    static std::once_flag once;
    static const LibPango* lib = nullptr;
    std::call_once(once, [] { lib = &load(); });
    return *lib;
}

}  // namespace gfx::engine
