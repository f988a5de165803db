#pragma once

#include <memory>

namespace gfx {
class Image;
}
namespace ui {
class View;
}

// Pictures of views.
class SSFrameworkScreen {
  public:
    // The view as it is drawn now, subviews included, at the screen's scale; none for no view.
    static std::shared_ptr<gfx::Image> takeScreenshotWithView(
        const std::shared_ptr<ui::View>& view);
};
