#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Value.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/ParagraphStyle.h"
#include "platform/ui/UiTypes.h"

namespace gfx {
class Image;
}

// Readers for the values of layout-file and stylesheet properties. Each answers none for a
// value it cannot read.
namespace ui::props {

std::optional<double> number(const base::Value& v);
std::optional<bool> boolean(const base::Value& v);
std::optional<std::string> string(const base::Value& v);
// "#rrggbb", "#rrggbbaa", a colour name ("white", "clear"), or [r, g, b, a] in 0...1.
std::optional<gfx::Color> color(const base::Value& v);
// [x, y, w, h] or {"x", "y", "width", "height"}.
std::optional<gfx::Rect> rect(const base::Value& v);
std::optional<gfx::Size> size(const base::Value& v);
// [top, left, bottom, right] or {"top", "left", "bottom", "right"}.
std::optional<gfx::EdgeInsets> insets(const base::Value& v);
// {"name": "HelveticaNeue-Bold", "size": 17}, or "HelveticaNeue-Bold 17". An unknown name
// gives the system font of that size and a log line; none only for a malformed value.
std::optional<gfx::Font> font(const base::Value& v);
std::optional<gfx::TextAlignment> alignment(const base::Value& v);
std::optional<gfx::LineBreakMode> lineBreakMode(const base::Value& v);
std::optional<ContentMode> contentMode(const base::Value& v);
std::optional<ContentHorizontalAlignment> horizontalAlignment(const base::Value& v);
std::optional<unsigned> autoresizingMask(const base::Value& v);
// A package image by name; a missing image gives a visible placeholder and a log line.
std::shared_ptr<gfx::Image> image(const base::Value& v);
std::shared_ptr<gfx::Image> imageNamed(const std::string& name);
// The image drawn where a named image is missing: a grey box with a cross.
std::shared_ptr<gfx::Image> placeholderImage();

const char* alignmentName(gfx::TextAlignment a);

}  // namespace ui::props
