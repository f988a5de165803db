#pragma once

#include <memory>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

namespace gfx {
class Image;
}

// An image of a size filled with one colour (transparency kept), at the screen's scale.
class UIImageColor {
  public:
    static std::shared_ptr<gfx::Image> imageWithColor(gfx::Color color, gfx::Size size);
};
