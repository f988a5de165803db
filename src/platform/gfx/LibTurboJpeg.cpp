/*
 * Loads the TurboJPEG library on first use and returns one shared table of its entry points.
 */
#include "platform/gfx/LibTurboJpeg.h"

namespace gfx::engine {

const LibTurboJpeg& turboJpeg() {
    static const LibTurboJpeg lib = base::loadRequiredLibrary<LibTurboJpeg>(
        "libturbojpeg.so.0",
        [](void* handle, LibTurboJpeg& l) { GFX_TURBOJPEG_FUNCTIONS(BASE_LIBRARY_RESOLVE) });
    return lib;
}

}  // namespace gfx::engine
