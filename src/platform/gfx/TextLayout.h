#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/ParagraphStyle.h"

namespace gfx {

// Lines of attributed text laid out for a width, a line limit and a height limit. Paragraphs
// end at line breaks and take their style from their first character. When lines are cut off by
// a limit, a truncating line-break mode puts an ellipsis on the last line shown.
// A layout belongs to the thread that made it.
class TextLayout {
  public:
    static constexpr double kUnlimited = std::numeric_limits<double>::infinity();

    explicit TextLayout(const AttributedString& text, double width = kUnlimited, int maxLines = 0,
                        double maxHeight = kUnlimited);
    ~TextLayout();
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;

    // Width of the widest line shown and height of the lines shown, in points.
    Size size() const;
    int lineCount() const;     // lines shown
    bool isTruncated() const;  // some text is not shown, or an ellipsis stands for it
    // Characters no installed font draws (each would show as a box).
    int unknownGlyphCount() const;
    std::vector<Rect> lineRects() const;  // relative to the layout's top left
    // The UTF-16 index of the character under a point (relative to the top left), if any.
    std::optional<std::size_t> characterIndexAt(Point p) const;
    // Where to draw in `rect` so that the text sits as its alignment says (a layout of
    // unlimited width aligns itself within the rect's width here).
    Point originIn(const Rect& rect) const;

    struct Impl;
    const Impl& impl() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

// What `TextLayout(text, width, maxLines, maxHeight).size()` gives, from the metrics of the
// paragraphs this thread measured lately where it can.
Size measureText(const AttributedString& text, double width = TextLayout::kUnlimited,
                 int maxLines = 0, double maxHeight = TextLayout::kUnlimited);
// Single-line size of plain text in a font (line breaks do not start new lines).
Size measure(std::string_view text, const Font& font);
// The largest size of `font`, down to `minScale` of it, at which `text` fits `width` on one line;
// `font` itself when it fits already.
Font fontFittingWidth(std::string_view text, const Font& font, double width, double minScale);
// The largest size of `font`, down to `minScale` of it, at which `text` wrapped at words to
// `box`'s width shows whole in `maxLines` lines (0: any number) within `box`'s height.
Font fontFittingLines(std::string_view text, const Font& font, Size box, int maxLines,
                      double minScale);
// Size of plain text wrapped to `maxWidth` with a line-break mode; `maxLines` 0 means no limit.
Size boundingSize(std::string_view text, const Font& font, double maxWidth,
                  LineBreakMode lineBreak = LineBreakMode::WordWrap, int maxLines = 0);

}  // namespace gfx
