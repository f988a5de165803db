#include "platform/gfx/LibPango.h"

namespace gfx::engine {

const LibPango& pango() {
    // Pango's Cairo binding: lookups through it also find Pango, GObject and GLib.
    static const LibPango lib = base::loadRequiredLibrary<LibPango>(
        "libpangocairo-1.0.so.0",
        [](void* handle, LibPango& l) { GFX_PANGO_FUNCTIONS(BASE_LIBRARY_RESOLVE) });
    return lib;
}

}  // namespace gfx::engine
