#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace gfx {

// A photo's bitmap as the device library hands it out: straight RGBA with 8- or 16-bit
// components (16-bit ones in native byte order), rows of `bytesPerRow` bytes.
struct RawBitmap {
    int width = 0;
    int height = 0;
    int bitsPerComponent = 8;
    int bitsPerPixel = 32;
    std::size_t bytesPerRow = 0;
    std::vector<std::uint8_t> bytes;

    // ceil(bits per pixel × width / 8), the width itself rounded up first.
    static std::size_t bytesPerRowFor(int bitsPerPixel, double width);
    // An empty (transparent) bitmap; none for another component size or an unusable size.
    static std::optional<RawBitmap> create(int width, int height, int bitsPerComponent);
    static std::optional<RawBitmap> fromImage(const Image& image, int bitsPerComponent = 8);

    std::shared_ptr<Image> toImage(double scale = 1,
                                   Image::Orientation orientation = Image::Orientation::Up) const;
    // The pixels inside a rectangle: its edges round outward, then clip to the bitmap.
    std::optional<RawBitmap> cropped(const Rect& pixelRect) const;
};

// Where `resizeToSize` draws an image of `imageSize` to fill `target`, centred, cut at the edges.
Rect resizeDrawRect(Size imageSize, Size target);
// The image filling a target size in points, drawn at `scale`; none when a side is 0.
std::shared_ptr<Image> resizeToSize(const Image& image, Size target, double scale = 1);
// The image clipped to a rounded rectangle whose corner radius is the smaller side (a circle for
// a square image).
std::shared_ptr<Image> roundedImage(const Image& image);

// The part of a W × H bitmap that processing takes: the crop (null: everything) narrowed to the
// draw size's proportions, centred; and the scale from it to the draw size (single precision).
struct ProcessGeometry {
    Size drawSize;
    Rect sourceRect;
    float scale = 0;
};
ProcessGeometry processGeometry(int width, int height, Rect crop, int orientation, Size scaledSize,
                                bool forceRotate);

// Crops the bitmap around `crop`, scales it to fill `scaledSize` pixels and, with
// `forceRotate`, turns it upright by its orientation (0 up ... 7 right mirrored, the device's
// numbering). The result keeps the source's component size; bytes per row follow it.
std::optional<RawBitmap> processRawBitmap(const RawBitmap& bitmap, Rect crop, int orientation,
                                          Size scaledSize, bool forceRotate);
// The same as an image: upright with `forceRotate`, else scale 1 carrying the orientation.
std::shared_ptr<Image> processCGImage(const RawBitmap& bitmap, Rect crop, int orientation,
                                      Size scaledSize, bool forceRotate);

}  // namespace gfx
