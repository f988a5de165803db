/*
 * Opens the Cairo shared library once and hands each caller the same filled-in table.
 */
#include "platform/gfx/LibCairo.h"

namespace gfx::engine {

const LibCairo& cairo() {
    static const LibCairo lib = base::loadRequiredLibrary<LibCairo>(
        "libcairo.so.2",
        [](void* handle, LibCairo& l) { GFX_CAIRO_FUNCTIONS(BASE_LIBRARY_RESOLVE) });
    return lib;
}

}  // namespace gfx::engine
