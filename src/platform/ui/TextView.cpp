/*
 * Keeps a text, measures it to size the scrollable content, and handles focus and typing. Each
 * change that affects the measure ends in updateContentSize(), and layoutSubviews() repeats it
 * because a new width wraps the lines differently. Typing goes through insertText(), which takes
 * focus first, lets the delegate refuse, and appends at the end, where caretRect() puts the caret.
 */
#include "platform/ui/TextView.h"

#include "platform/base/Text.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

TextView::TextView() = default;
TextView::TextView(gfx::Rect frame) : ScrollView(frame) {}

// Unlike insertText(), this neither asks nor tells the delegate.
void TextView::setText(std::string t) {
    text_ = std::move(t);
    updateContentSize();
}

void TextView::setFont(const gfx::Font& f) {
    font_ = f;
    updateContentSize();
}

void TextView::setTextContainerInset(const gfx::EdgeInsets& inset) {
    inset_ = inset;
    updateContentSize();
}

gfx::AttributedString TextView::attributedText() const {
    gfx::TextAttributes attributes;
    attributes.font = font_;
    return gfx::AttributedString(text_, attributes);
}

void TextView::updateContentSize() {
    double width = std::max(0.0, bounds().width() - inset_.left - inset_.right);
    // Empty text skips the layout and counts as 0 high, so with insets of 8 the content is 16
    // high.
    double height = text_.empty() ? 0 : gfx::TextLayout(attributedText(), width).size().height;
    setContentSize({bounds().width(), inset_.top + height + inset_.bottom});
}

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
    updateContentSize();
}

gfx::Rect TextView::caretRect() const {
    double width = std::max(0.0, bounds().width() - inset_.left - inset_.right);
    // After a line break the caret stands at the start of a new, empty line.
    bool newLine = !text_.empty() && text_.back() == '\n';
    gfx::TextAttributes attributes;
    attributes.font = font_;
    // The added space gives the new line something to measure: "ab\n" is laid out as "ab\n ", and
    // the caret goes to x 0 of that second line, before the space.
    gfx::TextLayout layout(gfx::AttributedString(newLine ? text_ + " " : text_, attributes), width);
    auto lines = layout.lineRects();
    if (lines.empty()) return {inset_.left, inset_.top, 2, font_.lineHeight()};
    const gfx::Rect& last = lines.back();
    double x = newLine ? 0 : last.maxX();
    return {inset_.left + x, inset_.top + last.minY(), 2, last.height()};
}

bool TextView::isFirstResponder() const {
    return Keyboard::firstResponder().get() == this;
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!editable_) return false;
    // Owning pointers to the view and its delegate last through the callbacks, which may drop
    // other references.
    auto keep = shared_from_this();
    auto d = delegate();
    if (d && !d->textViewShouldBeginEditing(*this)) return false;
    Keyboard::setFirstResponder(keep);
    if (d) d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto d = delegate();
    // A refusal leaves the focus where it is and returns false.
    if (d && !d->textViewShouldEndEditing(*this)) return false;
    Keyboard::resign(this);
    if (d) d->textViewDidEndEditing(*this);
    return true;
}

bool TextView::insertText(const std::string& text) {
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    std::string clean = base::text::sanitizeUtf8(text);
    // The delegate sees a zero-length range at the end, counted in UTF-16 units rather than bytes:
    // after "é" it is {1, 0}, though the text holds 2 bytes.
    std::size_t len = base::text::utf16Length(text_);
    auto d = delegate();
    if (d && !d->shouldChangeTextInRange(*this, {len, 0}, clean)) return false;
    text_ += clean;
    updateContentSize();
    if (d) d->textViewDidChange(*this);
    return true;
}

bool TextView::handleTap(gfx::Point) {
    if (editable_) becomeFirstResponder();
    // True for an editable view even when the delegate refused the focus.
    return editable_;
}

void TextView::drawContent(gfx::Context& ctx) const {
    if (text_.empty()) return;
    gfx::Rect b = bounds();
    // The width must match the one in updateContentSize(), or lines would break elsewhere than
    // measured. The large height leaves the text's length unrestricted by the area.
    gfx::Rect area{inset_.left, inset_.top, std::max(0.0, b.width() - inset_.left - inset_.right),
                   1e6};
    ctx.drawText(text_, area, font_, textColor_, alignment_);
}

void TextView::describeState(std::vector<std::string>& parts) const {
    parts.push_back("text=" + quoteForDescription(text_));
    if (!editable_) parts.push_back("readonly");
}

std::vector<std::string> TextView::visibleTexts() const {
    if (text_.empty()) return {};
    return {text_};
}

const PropertyTable& TextView::propertyTable() {
    static const PropertyTable table =
        PropertyTableBuilder<TextView>(ScrollView::propertyTable())
            .string("text", &TextView::setText)
            .font("font", &TextView::setFont)
            .color("textColor", &TextView::setTextColor)
            .alignment("textAlignment", &TextView::setTextAlignment)
            .boolean("editable", &TextView::setEditable)
            .insets("textContainerInset", &TextView::setTextContainerInset)
            .build();
    return table;
}

}  // namespace ui
