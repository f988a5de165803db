#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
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

// Pictures decoded for a smaller place (ScaledDecode.cpp). A JPEG is decoded at the smallest of
// the codec's DCT scales whose size still covers the target (none when the codec cannot read it);
// any bitmap is halved (means of 2 × 2 pixels) while both halves still cover it.
bool isJpeg(const std::uint8_t* bytes, std::size_t size);
std::shared_ptr<Bitmap> decodeJpegToFill(const std::uint8_t* bytes, std::size_t size,
                                         int targetWidth, int targetHeight);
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
