/*
 * Moves pictures between shared images and raw RGBA buffers of 8 or 16 bits a component, and draws
 * them resized, rounded, or cropped, scaled and turned. The longest path starts at processCGImage:
 * the geometry step picks a source rectangle, the raw bitmap is cut to it and wrapped as an image,
 * a context draws that through an orientation matrix, and the drawn pixels are read back into a
 * raw buffer with its own row length. Nothing is kept between calls, and failure at a step comes
 * back as null or an empty optional.
 */
#include "platform/gfx/ImageAdditions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gfx/Context.h"

namespace gfx {

namespace {

// Large enough for any photo, small enough that a row's byte count cannot overflow.
constexpr int kMaxScaledSide = 1 << 15;

// Zero and negative sides fail too, so callers can pass a computed difference, such as that of a
// crop that misses the bitmap, without checking it first.
bool usableSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxScaledSide && height <= kMaxScaledSide;
}

// The drawing map of an orientation, from drawing coordinates with the origin at the bottom
// left to those of the result (also bottom left), as x' = a x + c y + tx, y' = b x + d y + ty.
AffineTransform orientationMap(int orientation, double sw, double sh) {
    // The numbers follow the order of Image::Orientation, and sw, sh is the size of the result.
    // Case 2 gives x' = sw - y, y' = x, a quarter turn counterclockwise: a drawing sh wide and sw
    // high has its corner (0, 0) land on (sw, 0) and (sh, sw) on (0, sh), which fills the result
    // exactly.
    switch (orientation) {
        case 0:
            return {1, 0, 0, 1, 0, 0};
        case 1:
            return {-1, 0, 0, -1, sw, sh};
        case 2:
            return {0, 1, -1, 0, sw, 0};
        case 3:
            return {0, -1, 1, 0, 0, sh};
        case 4:
            return {-1, 0, 0, 1, sw, 0};
        case 5:
            return {1, 0, 0, -1, 0, sh};
        case 6:
            return {0, 1, 1, 0, 0, 0};
        case 7:
            return {0, -1, -1, 0, sw, sh};
        default:
            return {};
    }
}

Image::Orientation imageOrientation(int orientation) {
    // The cast depends on the enum running from Up = 0 to RightMirrored = 7; other numbers count
    // as Up.
    if (orientation < 0 || orientation > 7) return Image::Orientation::Up;
    return static_cast<Image::Orientation>(orientation);
}

}  // namespace

// Raw bitmaps

std::size_t RawBitmap::bytesPerRowFor(int bitsPerPixel, double width) {
    // A fractional width counts as a whole extra pixel and a negative one as none: 10.5 at 32 bits
    // a pixel gives 11 pixels, or 44 bytes.
    const auto bits = static_cast<std::size_t>(bitsPerPixel) *
                      static_cast<std::size_t>(std::ceil(std::max(width, 0.0)));
    return (bits + 7) / 8;
}

std::optional<RawBitmap> RawBitmap::create(int width, int height, int bitsPerComponent) {
    if (!usableSize(width, height) || (bitsPerComponent != 8 && bitsPerComponent != 16))
        return std::nullopt;
    RawBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerComponent = bitsPerComponent;
    bitmap.bitsPerPixel = 4 * bitsPerComponent;
    bitmap.bytesPerRow = bytesPerRowFor(bitmap.bitsPerPixel, width);
    // Zeroed bytes have zero alpha, so a new bitmap starts out clear.
    bitmap.bytes.assign(bitmap.bytesPerRow * static_cast<std::size_t>(height), 0);
    return bitmap;
}

std::optional<RawBitmap> RawBitmap::fromImage(const Image& image, int bitsPerComponent) {
    auto bitmap = create(image.pixelWidth(), image.pixelHeight(), bitsPerComponent);
    if (!bitmap) return std::nullopt;
    const auto rgba = image.rgba();
    for (int y = 0; y < bitmap->height; ++y) {
        for (int x = 0; x < bitmap->width; ++x) {
            const std::size_t from = (std::size_t(y) * bitmap->width + x) * 4;
            for (int k = 0; k < 4; ++k) {
                const std::uint8_t v = rgba[from + k];
                if (bitsPerComponent == 8) {
                    bitmap->bytes[y * bitmap->bytesPerRow + x * 4 + k] = v;
                } else {
                    // Multiplying by 257 repeats the byte in both halves (0xAB becomes 0xABAB, 255
                    // becomes 65535), so toImage gets the same byte back from the high half.
                    const std::uint16_t wide = static_cast<std::uint16_t>(v * 257);
                    // The value is stored in the machine's byte order, which toImage reads back
                    // the same way; memcpy avoids alignment demands on the byte buffer.
                    std::memcpy(&bitmap->bytes[y * bitmap->bytesPerRow + x * 8 + k * 2], &wide, 2);
                }
            }
        }
    }
    return bitmap;
}

std::shared_ptr<Image> RawBitmap::toImage(double scale, Image::Orientation orientation) const {
    // The layout is checked again before the loops index by it. Rows may be longer than the pixels
    // need, but not shorter.
    if (!usableSize(width, height) || (bitsPerComponent != 8 && bitsPerComponent != 16) ||
        bitsPerPixel != 4 * bitsPerComponent || bytesPerRow < bytesPerRowFor(bitsPerPixel, width) ||
        bytes.size() < bytesPerRow * static_cast<std::size_t>(height))
        return nullptr;
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < 4; ++k) {
                std::uint8_t v;
                if (bitsPerComponent == 8) {
                    v = bytes[y * bytesPerRow + x * 4 + k];
                } else {
                    std::uint16_t wide;
                    std::memcpy(&wide, &bytes[y * bytesPerRow + x * 8 + k * 2], 2);
                    v = static_cast<std::uint8_t>(wide >> 8);
                }
                rgba[(std::size_t(y) * width + x) * 4 + k] = v;
            }
        }
    }
    auto image = Image::fromRgba(width, height, rgba, 1);
    if (!image) return nullptr;
    return image->withScale(scale, orientation);
}

std::optional<RawBitmap> RawBitmap::cropped(const Rect& pixelRect) const {
    // Edges round outwards, so partly covered pixels are kept: x 1.5 with width 2 takes columns 1
    // to 3. A rectangle outside the bitmap leaves a side of zero or less, which create refuses.
    const int x0 = std::max(0, static_cast<int>(std::floor(pixelRect.x())));
    const int y0 = std::max(0, static_cast<int>(std::floor(pixelRect.y())));
    const int x1 = std::min(width, static_cast<int>(std::ceil(pixelRect.x() + pixelRect.width())));
    const int y1 =
        std::min(height, static_cast<int>(std::ceil(pixelRect.y() + pixelRect.height())));
    auto out = create(x1 - x0, y1 - y0, bitsPerComponent);
    if (!out) return std::nullopt;
    const std::size_t pixelBytes = static_cast<std::size_t>(bitsPerPixel / 8);
    for (int y = y0; y < y1; ++y)
        std::memcpy(&out->bytes[(y - y0) * out->bytesPerRow],
                    &bytes[y * bytesPerRow + x0 * pixelBytes], (x1 - x0) * pixelBytes);
    return out;
}

// Resizing and rounding

Rect resizeDrawRect(Size imageSize, Size target) {
    // Aspect fill, with sides cut to whole numbers: the image covers the target and its overflow
    // is split evenly. A 200 x 100 image in a 100 x 100 target has ratio 2, so it is drawn 200 x
    // 100 at (-50, 0). The image height must not be zero.
    const float ratio = static_cast<float>(imageSize.width / imageSize.height);
    const int W = static_cast<int>(target.width);
    const int H = static_cast<int>(target.height);
    double drawWidth, drawHeight;
    if (target.width / target.height >= ratio) {
        drawWidth = W;
        drawHeight = static_cast<int>(W / ratio);
    } else {
        drawWidth = static_cast<int>(H * ratio);
        drawHeight = H;
    }
    return {(target.width - drawWidth) * 0.5, (target.height - drawHeight) * 0.5, drawWidth,
            drawHeight};
}

std::shared_ptr<Image> resizeToSize(const Image& image, Size target, double scale) {
    if (target.width == 0 || target.height == 0) return nullptr;
    const Size size = image.size();
    // Guards the divisions by height and ratio in resizeDrawRect.
    if (size.width <= 0 || size.height <= 0) return nullptr;
    Context context(target, scale, false);
    if (!context.isValid()) return nullptr;
    context.drawImage(image, resizeDrawRect(size, target));
    return context.takeImage();
}

std::shared_ptr<Image> roundedImage(const Image& image) {
    const Size size = image.size();
    Context context(size, image.scale(), false);
    if (!context.isValid()) return nullptr;
    // Half the shorter side turns a square into a circle and 100 x 60 into a pill with radius 30.
    const double radius = std::min(size.width, size.height) / 2;  // the path's own limit
    context.beginPath();
    context.addRoundedRect({0, 0, size.width, size.height}, radius);
    // The clip has to be set before drawing, since it affects just what is drawn after it; the
    // corners stay untouched.
    context.clip();
    context.drawImage(image, Rect{0, 0, size.width, size.height});
    return context.takeImage();
}

// Crop, scale and orientation

ProcessGeometry processGeometry(int width, int height, Rect crop, int orientation, Size scaledSize,
                                bool forceRotate) {
    ProcessGeometry g;
    g.drawSize = scaledSize;
    const bool sideways =
        orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
    // A quarter turn swaps the sides, so the drawing is laid out with them swapped and fits the
    // result once turned.
    if (forceRotate && sideways) g.drawSize = {scaledSize.height, scaledSize.width};
    if (crop.isEmpty()) crop = Rect(0, 0, width, height);  // null or empty: the whole bitmap
    const double dw = g.drawSize.width;
    const double dh = g.drawSize.height;
    // The larger of the two ratios wins, so the source rectangle has the shape of the drawing and
    // stays within the crop, centred. A 200 x 100 crop drawn at 50 x 50 gets scale 0.5 and a 100 x
    // 100 source starting 50 pixels in.
    g.scale = dw / dh >= crop.width() / crop.height() ? static_cast<float>(dw / crop.width())
                                                      : static_cast<float>(dh / crop.height());
    const double sourceWidth = dw / g.scale;
    const double sourceHeight = dh / g.scale;
    g.sourceRect = {crop.x() + (crop.width() - sourceWidth) * 0.5,
                    crop.y() + (crop.height() - sourceHeight) * 0.5, sourceWidth, sourceHeight};
    return g;
}

std::optional<RawBitmap> processRawBitmap(const RawBitmap& bitmap, Rect crop, int orientation,
                                          Size scaledSize, bool forceRotate) {
    if (scaledSize.width <= 0 || scaledSize.height <= 0) return std::nullopt;
    const auto g =
        processGeometry(bitmap.width, bitmap.height, crop, orientation, scaledSize, forceRotate);
    // Written as a negation so that NaN is refused as well.
    if (!(g.scale > 0) || !std::isfinite(g.scale)) return std::nullopt;
    const auto cut = bitmap.cropped(g.sourceRect);
    if (!cut) return std::nullopt;
    auto cutImage = cut->toImage();
    if (!cutImage) return std::nullopt;
    const int sw = static_cast<int>(scaledSize.width);
    const int sh = static_cast<int>(scaledSize.height);
    auto result = RawBitmap::create(sw, sh, cut->bitsPerComponent);
    if (!result) return std::nullopt;
    // The row length comes from the unrounded width, so it can exceed what sw pixels need: a width
    // of 10.5 at 8 bits gives 44-byte rows holding 10 pixels.
    result->bytesPerRow = RawBitmap::bytesPerRowFor(result->bitsPerPixel, scaledSize.width);
    result->bytes.assign(result->bytesPerRow * static_cast<std::size_t>(sh), 0);

    Context context({double(sw), double(sh)}, 1, false);
    if (!context.isValid()) return std::nullopt;
    const double dw = g.drawSize.width;
    const double dh = g.drawSize.height;
    // Drawing space with a top-left origin -> bottom-left -> the orientation's map -> the
    // context's top-left space.
    const AffineTransform toBottomUp{1, 0, 0, -1, 0, dh};
    // Without forceRotate the two flips cancel, apart from a fraction of a pixel when the height
    // is not whole, and the pixels keep their direction.
    const AffineTransform map =
        forceRotate ? orientationMap(orientation, sw, sh) : AffineTransform::identity();
    const AffineTransform toTopDown{1, 0, 0, -1, 0, double(sh)};
    context.concat(toBottomUp.concat(map).concat(toTopDown));
    context.drawImage(*cutImage, Rect{0, 0, dw, dh});
    auto drawn = context.takeImage();
    if (!drawn) return std::nullopt;
    // The pixels passed through 8-bit images, so a 16-bit result holds widened 8-bit values.
    auto back = RawBitmap::fromImage(*drawn, cut->bitsPerComponent);
    if (!back) return std::nullopt;
    // Copied row by row because the two row lengths can differ; bytes past the last pixel stay
    // zero.
    for (int y = 0; y < sh; ++y)
        std::memcpy(&result->bytes[y * result->bytesPerRow], &back->bytes[y * back->bytesPerRow],
                    back->bytesPerRow);
    return result;
}

std::shared_ptr<Image> processCGImage(const RawBitmap& bitmap, Rect crop, int orientation,
                                      Size scaledSize, bool forceRotate) {
    auto result = processRawBitmap(bitmap, crop, orientation, scaledSize, forceRotate);
    if (!result) return nullptr;
    // Pixels already turned are marked Up, as keeping the orientation would turn them twice;
    // otherwise the mark alone carries it.
    return result->toImage(1, forceRotate ? Image::Orientation::Up : imageOrientation(orientation));
}

}  // namespace gfx
