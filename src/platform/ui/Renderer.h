#pragma once

#include <memory>
#include <string>

#include "platform/base/Error.h"

namespace gfx {
class Image;
}

namespace ui {

class View;

// Draws view trees into images and describes them as text.
class Renderer {
  public:
    // The view and what is visible below it, at its own size (after a layout pass). Scale 0
    // means the device's.
    static std::shared_ptr<gfx::Image> render(const std::shared_ptr<View>& view, double scale = 0);
    static base::Status writePng(const std::shared_ptr<View>& view, const std::string& path,
                                 double scale = 0);
    // The visible tree as indented lines: class, outlet or accessibility label, frame, and the
    // view's state (text, title, value...). Hidden views and what is under them are left out.
    static std::string describe(const std::shared_ptr<View>& view);
};

}  // namespace ui
