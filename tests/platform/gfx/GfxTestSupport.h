#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/BaseTestSupport.h"
#include "platform/gfx/Image.h"

namespace gfxtest {

using LogCapture = basetest::LogCapture;

// Pixels with at least `minAlpha` inside a rectangle of pixels [x0, x1) x [y0, y1).
inline int inkCount(const gfx::Image& image, int x0, int y0, int x1, int y1, int minAlpha = 1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (image.pixel(x, y).alpha8() >= minAlpha) ++n;
        }
    }
    return n;
}

inline int inkCount(const gfx::Image& image) {
    return inkCount(image, 0, 0, image.pixelWidth(), image.pixelHeight());
}

}  // namespace gfxtest
