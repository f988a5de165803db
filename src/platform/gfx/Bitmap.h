#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace gfx::detail {

// Pixels as the drawing code keeps them: 32-bit native-endian ARGB, premultiplied alpha,
// rows of `width` pixels with no padding.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), 0) {}
};

// A cleared bitmap whose pixels go back to a pool for the next one of the same size when its
// last owner lets go, on any thread: a fresh buffer of a photo or a screen costs hundreds of page
// faults, a reused one a memset.
std::shared_ptr<Bitmap> pooledBitmap(int width, int height);

// Pictures decoded at the size they are drawn at (ScaledDecode.cpp).
bool isJpeg(const std::uint8_t* bytes, std::size_t size);
// The size a JPEG frame of width × height decodes at for a place of target pixels (the whole
// picture when a target side is 0): the smallest of the codec's DCT scales (eighths) that still
// covers the place, but never one of more than maxPixels (then the largest that has fewer); none
// when even an eighth has more.
std::optional<std::pair<int, int>> jpegDecodedSize(int width, int height, int targetWidth,
                                                   int targetHeight, long long maxPixels);
// The JPEG decoded at a size jpegDecodedSize gave for its frame; none when the codec cannot read
// all of it (damaged or cut short, a colour model it does not convert) or the size is not one of
// its scales of the frame.
std::shared_ptr<Bitmap> decodeJpegAtSize(const std::uint8_t* bytes, std::size_t size, int width,
                                         int height);
// Halved (means of 2 × 2 pixels) while both halves still cover the target.
std::shared_ptr<Bitmap> halvedToFill(std::shared_ptr<Bitmap> bitmap, int targetWidth,
                                     int targetHeight);

// A premultiplied pixel as straight RGBA bytes.
inline void unpremultiply(std::uint32_t px, std::uint8_t* out) {
    const std::uint32_t a = px >> 24;
    auto un = [a](std::uint32_t c) {
        return std::uint8_t(a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    out[0] = un((px >> 16) & 0xFF);
    out[1] = un((px >> 8) & 0xFF);
    out[2] = un(px & 0xFF);
    out[3] = std::uint8_t(a);
}

}  // namespace gfx::detail
