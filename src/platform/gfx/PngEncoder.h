#pragma once

#include <optional>

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

namespace gfx::detail {

struct Bitmap;

// PNG bytes of a bitmap: 8-bit RGB when every pixel is opaque, RGBA with straight alpha otherwise.
// Fast deflates unfiltered rows at ISA-L's fastest level; Small picks each row's filter by
// the smallest sum of residuals and deflates at libdeflate's best level. Scratch buffers of a
// screen's size are kept per thread, so encoding a frame allocates little beyond its result.
std::optional<base::Data> encodePng(const Bitmap& bitmap, PngCompression compression);

}  // namespace gfx::detail
