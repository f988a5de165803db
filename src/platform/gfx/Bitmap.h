#pragma once

#include <cstdint>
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

}  // namespace gfx::detail
