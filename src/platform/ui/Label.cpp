/*
 * Keeps a plain string and an optional attributed one, and turns them into a placed text layout on
 * demand. While attributed text is set it decides measuring and drawing, and the plain string
 * mirrors its characters so that the emptiness tests work for both. Painting and the reported line
 * rectangles both go through drawnText(), which finds the font, then the centred rectangle, then
 * the layout, so they agree on where the letters lie. No result is cached: each call works from
 * the current fields and bounds.
 */
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Text.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

Label::Label() {
    setUserInteractionEnabled(false);
}
Label::Label(gfx::Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void Label::setText(std::string text) {
    text_ = std::move(text);
    attributed_.reset();
}

void Label::setAttributedText(std::optional<gfx::AttributedString> text) {
    attributed_ = std::move(text);
    // Clearing with nullopt leaves these characters behind, so the label goes on showing them as
    // plain text in font_ and textColor_.
    if (attributed_) text_ = attributed_->string();
}

void Label::setTextColor(gfx::Color c) {
    textColor_ = c;
    if (!attributed_) return;
    gfx::TextAttributes colour;
    colour.foregroundColor = c;
    attributed_->addAttributes(colour, {0, attributed_->length()});
}

gfx::Size Label::textSize(double width, const gfx::Font& font) const {
    if (attributed_) return attributed_->boundingSize(width, lines_);
    if (text_.empty()) return {0, 0};
    return gfx::boundingSize(text_, font, width, lineBreak_, lines_);
}

// Depends on the current bounds, so the result can change when the label is resized. A scale
// factor of 0 or less counts as 0.5: a 17 point font then has 8.5 points as its lower limit.
gfx::Font Label::effectiveFont() const {
    if (!adjustsToFit_ || text_.empty() || attributed_) return font_;
    const double minScale = minimumScaleFactor_ > 0 ? minimumScaleFactor_ : 0.5;
    if (lines_ == 1) return gfx::fontFittingWidth(text_, font_, bounds().width(), minScale);
    // Over more lines the text wraps at words and shrinks until it shows whole.
    return gfx::fontFittingLines(text_, font_, bounds().size, lines_, minScale);
}

gfx::Rect Label::textRect() const {
    gfx::Rect b = bounds();
    gfx::Size s = textSize(b.width(), effectiveFont());
    double h = std::min(s.height, b.height());
    // Flooring keeps the offset whole: text 20 high in bounds 45 high starts 12 down, not 12.5.
    // Text taller than the bounds was clamped above, so it starts at their top.
    return {b.x(), b.y() + std::floor((b.height() - h) / 2), b.width(), h};
}

// Measures with font_ rather than effectiveFont(), as the shrunk font would depend on the bounds
// this size may be used to set. A single line ignores the width offered, so the result can be
// wider than asked.
gfx::Size Label::sizeThatFits(gfx::Size size) const {
    double width = size.width > 0 ? size.width : gfx::TextLayout::kUnlimited;
    if (lines_ == 1) width = gfx::TextLayout::kUnlimited;
    gfx::Size s = textSize(width, font_);
    return {std::ceil(s.width), std::ceil(s.height)};
}

gfx::TextLayout Label::layoutIn(const gfx::Rect& rect, gfx::Color color) const {
    // Attributed text carries its own colours, so `color` has no effect here, nor do the
    // highlighted and disabled looks.
    if (attributed_) return gfx::TextLayout(*attributed_, rect.width(), lines_, rect.height());
    gfx::TextAttributes a;
    a.font = effectiveFont();
    a.foregroundColor = color;
    gfx::ParagraphStyle style;
    style.alignment = alignment_;
    style.lineBreakMode = lineBreak_;
    a.paragraphStyle = style;
    return gfx::TextLayout(gfx::AttributedString(text_, a), rect.width(), lines_, rect.height());
}

gfx::Color Label::shownColor() const {
    gfx::Color color = textColor_;
    if (highlighted_ && highlightedTextColor_) color = *highlightedTextColor_;
    // Comes after the highlight choice, so a disabled highlighted label shows the highlight colour
    // at half its alpha, 0.8 becoming 0.4.
    if (!enabled_) color = color.withAlpha(color.a() * 0.5);
    return color;
}

Label::DrawnText Label::drawnText() const {
    const gfx::Rect r = textRect().standardized();
    return {layoutIn(r, shownColor()), r};
}

std::vector<gfx::Rect> Label::lineRects() const {
    if (text_.empty()) return {};
    const DrawnText drawn = drawnText();
    const gfx::Point origin = drawn.layout.originIn(drawn.rect);
    std::vector<gfx::Rect> lines = drawn.layout.lineRects();
    // The layout's lines count from its own origin; the shift brings them into the label's bounds.
    for (auto& line : lines) line = line.offsetBy(origin.x, origin.y);
    return lines;
}

void Label::drawContent(gfx::Context& ctx) const {
    if (text_.empty()) return;
    const DrawnText drawn = drawnText();
    // The shadow goes first so the text lies over it. Attributed text gets none, because
    // layoutIn() would return it in its own colours as a second copy.
    if (shadowColor_ && !shadowColor_->isClear() && !attributed_) {
        ctx.drawTextLayout(layoutIn(drawn.rect, *shadowColor_),
                           drawn.rect.offsetBy(shadowOffset_.width, shadowOffset_.height));
    }
    ctx.drawTextLayout(drawn.layout, drawn.rect);
}

void Label::describeState(std::vector<std::string>& parts) const {
    if (font_.isIconFont() && !text_.empty())
        parts.push_back("icon=" + quoteForDescription(shownName()));
    else
        parts.push_back("text=" + quoteForDescription(text_));
    if (highlighted_) parts.push_back("highlighted");
}

std::vector<std::string> Label::visibleTexts() const {
    if (text_.empty()) return {};
    return {shownName()};
}

std::string Label::shownName() const {
    if (!font_.isIconFont()) return text_;
    return accessibilityLabel().empty() ? iconTextName(text_) : accessibilityLabel();
}

const PropertyTable& Label::propertyTable() {
    // Built once, on the first call, on top of the View's table. Setters that are virtual, such as
    // setText, still reach a subclass's override through these pointers.
    static const PropertyTable table =
        PropertyTableBuilder<Label>(View::propertyTable())
            .string("text", &Label::setText)
            .font("font", &Label::setFont)
            .color("textColor", &Label::setTextColor)
            .color("highlightedTextColor", &Label::setHighlightedTextColor)
            .color("shadowColor", &Label::setShadowColor)
            .size("shadowOffset", &Label::setShadowOffset)
            .alignment("textAlignment", &Label::setTextAlignment)
            .property("lineBreakMode", props::lineBreakMode, &Label::setLineBreakMode)
            .integer("numberOfLines", &Label::setNumberOfLines)
            .number("minimumScaleFactor", &Label::setMinimumScaleFactor)
            .boolean("adjustsFontSizeToFitWidth", &Label::setAdjustsFontSizeToFitWidth)
            .boolean("highlighted", &Label::setHighlighted)
            .boolean("enabled", &Label::setEnabled)
            .build();
    return table;
}

std::string iconTextName(const std::string& text) {
    std::string out;
    for (char16_t unit : base::text::toUtf16(text)) {
        // Spaces are dropped and one is put between names, so "AB" and "A B" both give "A B" when
        // neither letter has a symbol.
        if (unit == u' ') continue;
        std::string name = gfx::Font::iconSymbolName(unit);
        if (name.empty()) name = base::text::fromUtf16(std::u16string(1, unit));
        if (!out.empty()) out += " ";
        out += name;
    }
    return out;
}

std::string quoteForDescription(const std::string& text) {
    std::string one = base::text::replaceAll(base::text::replaceAll(text, "\r", " "), "\n", "\\n");
    // Counted after a newline has become two characters. 60 units stay whole; 61 are cut to 57
    // plus three dots, 60 again, with the quotes extra.
    if (base::text::utf16Length(one) > 60) one = base::text::utf16Prefix(one, 57) + "...";
    return "\"" + one + "\"";
}

}  // namespace ui
