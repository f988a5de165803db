#pragma once

#include <memory>

#include "platform/gfx/Color.h"
#include "platform/ui/Control.h"

namespace ui {
class BarButtonItem;
}

// The menu glyph button on the left of a screen's navigation bar: the icons font's "A", right
// aligned in 60 × 40. `owner` keeps the action alive, as with ui::Control::addTarget.
class MenuBarButton {
  public:
    static constexpr const char* kGlyph = "A";

    static std::shared_ptr<ui::BarButtonItem> make(const std::shared_ptr<const void>& owner,
                                                   const gfx::Color& color,
                                                   ui::Control::Action action);
};
