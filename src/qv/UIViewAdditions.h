#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"

namespace ui {
class Label;
class View;
}  // namespace ui

// The library's additions to views and labels.
struct UIViewAdditions {
    // Where `view` lies in the visible area of its ancestor `ancestor` (scroll offsets
    // subtracted); (0, 0) for the ancestor itself or a view without a superview.
    static gfx::Point subviewOrigin(const ui::View& ancestor, const ui::View& view);

    // Shrinks the label's frame around its text, never taller than it was; a single line too
    // wide for the frame stays on one line in a smaller font. The text alignment keeps the left
    // edge, the right edge or the centre.
    static void adjustFrameSize(ui::Label& label);
    static std::shared_ptr<ui::Label> adjustedLabelInFrame(gfx::Rect frame, const gfx::Font& font,
                                                           gfx::Color color,
                                                           const std::string& text);
    // The height the label's text needs within its width (or `width`), at most 2000.
    static double contentHeight(const ui::Label& label);
    static double contentHeightForWidth(const ui::Label& label, double width);
};
