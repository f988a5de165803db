#pragma once

#include <memory>

#include "platform/gfx/Color.h"

namespace gfx {
class Image;
}

// A one-point image of one colour, drawn like UIImageColor's.
class UIImageDXImgFromColor {
  public:
    static std::shared_ptr<gfx::Image> imageWithColor(gfx::Color color);
};
