#pragma once

// libjpeg-turbo's TurboJPEG interface, loaded when a JPEG is first decoded at a reduced size:
// its DCT scaling decodes a photo at a half, a quarter or an eighth of its size for a fraction
// of the work of a whole decode. Internal to the gfx library.

#include <turbojpeg.h>

#include "platform/base/RequiredLibrary.h"

namespace gfx::engine {

#define GFX_TURBOJPEG_FUNCTIONS(X) \
    X(tjInitDecompress)            \
    X(tjDecompressHeader3)         \
    X(tjDecompress2)               \
    X(tjGetErrorStr2)              \
    X(tjDestroy)

struct LibTurboJpeg {
    GFX_TURBOJPEG_FUNCTIONS(BASE_LIBRARY_ENTRY)
};

// The loaded library: loads on the first call, from any thread (see base/RequiredLibrary.h).
const LibTurboJpeg& turboJpeg();

}  // namespace gfx::engine
