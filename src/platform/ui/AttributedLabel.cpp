/*
 * Draws a label whose text carries tappable ranges and maps a tap back to the URL of the range
 * under it. Drawing, measuring and hit testing all start from shownText(), which lays the link
 * attributes over the text, so a tap is tested against glyphs in the fonts they are drawn with.
 * Links are ranges into the current attributed text and are dropped when it is replaced, so the
 * text has to be set before its links are added.
 */
#include "platform/ui/AttributedLabel.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/gfx/TextLayout.h"

namespace ui {

AttributedLabel::AttributedLabel() {
    setUserInteractionEnabled(true);
}
AttributedLabel::AttributedLabel(gfx::Rect frame) : Label(frame) {
    setUserInteractionEnabled(true);
}

void AttributedLabel::setText(std::string text) {
    links_.clear();
    Label::setText(std::move(text));
}

void AttributedLabel::setAttributedText(std::optional<gfx::AttributedString> text) {
    links_.clear();
    Label::setAttributedText(std::move(text));
}

void AttributedLabel::addLinkToURL(const std::string& url, gfx::TextRange range) {
    // With no attributed text the length is 0, so the next check turns down every range.
    std::size_t length = attributedText() ? attributedText()->length() : 0;
    if (range.location >= length) return;
    // The check above keeps this subtraction from wrapping. In a text of 10 units, location 7 with
    // length 9 is cut to length 3.
    range.length = std::min(range.length, length - range.location);
    if (range.length == 0) return;
    links_.push_back({url, range});
}

std::string AttributedLabel::linkText(const Link& link) const {
    if (!attributedText()) return {};
    return attributedText()->substring(link.range).string();
}

gfx::AttributedString AttributedLabel::shownText() const {
    if (!attributedText()) {
        gfx::TextAttributes plain;
        plain.font = font();
        plain.foregroundColor = textColor();
        return gfx::AttributedString(text(), plain);
    }
    // The link attributes go onto a copy. The stored text keeps its own look, so a later change of
    // linkAttributes_ leaves no trace of the old ones.
    gfx::AttributedString shown = *attributedText();
    // Later links draw over earlier ones; the first added is drawn last, as it takes the tap.
    for (auto it = links_.rbegin(); it != links_.rend(); ++it)
        shown.addAttributes(linkAttributes_, it->range);
    return shown;
}

gfx::Size AttributedLabel::sizeThatFitsAttributedString(const gfx::AttributedString& text,
                                                        gfx::Size constraints, int numberOfLines) {
    if (text.empty()) return {0, 0};
    double width = constraints.width > 0 ? constraints.width : gfx::TextLayout::kUnlimited;
    gfx::Size s = text.boundingSize(width, std::max(0, numberOfLines));
    // Rounding comes before the cap: a height of 40.2 gives 41, but 40.5 where the constraint is
    // 40.5.
    double height = std::ceil(s.height);
    if (constraints.height > 0) height = std::min(height, constraints.height);
    return {std::ceil(s.width), height};
}

gfx::Size AttributedLabel::sizeThatFits(gfx::Size size) const {
    // A width of 0 means unbounded here, so a one-line label reports the full width of its line
    // even when that is more than it was offered.
    double width = numberOfLines() == 1 ? 0 : size.width;
    return sizeThatFitsAttributedString(shownText(), {width, 0}, numberOfLines());
}

gfx::Rect AttributedLabel::alignedTextRect(const gfx::AttributedString& text) const {
    gfx::Rect b = bounds();
    // Capping at the bounds' height keeps the offsets below from going negative, so text that is
    // too tall starts at the top. With bounds 50 high and text 21 high, Center moves it down
    // floor(14.5) = 14 and Bottom 29.
    double h = std::min(text.boundingSize(b.width(), numberOfLines()).height, b.height());
    double y = b.y();
    if (verticalAlignment_ == VerticalAlignment::Center) y += std::floor((b.height() - h) / 2);
    if (verticalAlignment_ == VerticalAlignment::Bottom) y += b.height() - h;
    return {b.x(), y, b.width(), h};
}

Label::DrawnText AttributedLabel::drawnText() const {
    const gfx::AttributedString shown = shownText();
    const gfx::Rect r = alignedTextRect(shown).standardized();
    return {gfx::TextLayout(shown, r.width(), numberOfLines(), r.height()), r};
}

void AttributedLabel::drawContent(gfx::Context& ctx) const {
    if (shownText().empty()) return;
    const DrawnText drawn = drawnText();
    ctx.drawTextLayout(drawn.layout, drawn.rect);
}

std::optional<std::size_t> AttributedLabel::characterAt(const gfx::AttributedString& text,
                                                        gfx::Point p) const {
    gfx::TextLayout layout(text, bounds().width(), numberOfLines());
    // The layout has its own origin, so the point is moved from the label's coordinates into the
    // layout's before the lookup. Width and line count have to match those used for drawing, or
    // lines would break elsewhere than on screen.
    gfx::Point origin = layout.originIn(alignedTextRect(text));
    return layout.characterIndexAt({p.x - origin.x, p.y - origin.y});
}

const AttributedLabel::Link* AttributedLabel::linkAt(std::size_t index) const {
    // Links are tried in the order they were added, which settles overlaps. The result points into
    // links_ and dangles once a link is added or the links are cleared.
    for (const auto& link : links_)
        if (index >= link.range.location && index < link.range.end()) return &link;
    return nullptr;
}

bool AttributedLabel::handleTap(gfx::Point p) {
    if (links_.empty()) return false;
    auto index = characterAt(shownText(), p);
    const Link* link = index ? linkAt(*index) : nullptr;
    if (!link) return false;
    std::string url = link->url;  // the delegate may set a new text
    // The delegate is held weakly, and `d` keeps it alive during the call. A tap on a link counts
    // as handled even when no delegate is left.
    if (auto d = delegate()) d->attributedLabelDidSelectLinkWithURL(*this, url);
    return true;
}

std::optional<gfx::Rect> AttributedLabel::linkFrame(const std::string& text) const {
    gfx::AttributedString shown = shownText();
    gfx::TextLayout layout(shown, bounds().width(), numberOfLines());
    gfx::Point origin = layout.originIn(alignedTextRect(shown));
    for (const auto& link : links_) {
        if (linkText(link) != text) continue;
        // The first point of a line whose character takes this link.
        for (const auto& line : layout.lineRects()) {
            // Each line is probed at mid height in steps of one point, half a point in. The result
            // is a strip one point wide, not the whole link.
            for (double x = line.x(); x < line.x() + line.width(); x += 1) {
                gfx::Point at{x + 0.5, line.y() + line.height() / 2};
                auto index = layout.characterIndexAt(at);
                // Comparing with linkAt() skips points where an earlier, overlapping link would
                // take the tap. A link that is covered entirely yields nothing, and the next one
                // with the same text is tried.
                if (!index || linkAt(*index) != &link) continue;
                return gfx::Rect{origin.x + at.x, origin.y + line.y(), 1, line.height()};
            }
        }
    }
    return std::nullopt;
}

void AttributedLabel::describeState(std::vector<std::string>& parts) const {
    Label::describeState(parts);
    if (!links_.empty()) parts.push_back("links=" + std::to_string(links_.size()));
}

std::vector<std::string> AttributedLabel::visibleTexts() const {
    std::vector<std::string> out = Label::visibleTexts();
    for (const auto& link : links_) {
        std::string t = linkText(link);
        // Whole strings are compared, so a link inside a longer text is still listed by itself,
        // while links with equal text appear once.
        if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return out;
}

}  // namespace ui
