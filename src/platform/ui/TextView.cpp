#include "platform/ui/TextView.h"

#include "platform/base/Text.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

TextView::TextView() = default;
TextView::TextView(gfx::Rect frame) : ScrollView(frame) {}

bool TextView::isFirstResponder() const {
    return Keyboard::firstResponder().get() == this;
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!editable_) return false;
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
    if (d && !d->textViewShouldEndEditing(*this)) return false;
    Keyboard::resign(this);
    if (d) d->textViewDidEndEditing(*this);
    return true;
}

bool TextView::insertText(const std::string& text) {
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    std::string clean = base::text::sanitizeUtf8(text);
    std::size_t len = base::text::utf16Length(text_);
    auto d = delegate();
    if (d && !d->shouldChangeTextInRange(*this, {len, 0}, clean)) return false;
    text_ += clean;
    if (d) d->textViewDidChange(*this);
    return true;
}

bool TextView::handleTap(gfx::Point) {
    if (editable_) becomeFirstResponder();
    return editable_;
}

void TextView::drawContent(gfx::Context& ctx) const {
    if (text_.empty()) return;
    gfx::Rect b = bounds();
    gfx::Rect area{8, 8, std::max(0.0, b.width() - 16), 1e6};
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
    static const PropertyTable table = PropertyTableBuilder<TextView>(ScrollView::propertyTable())
                                           .string("text", &TextView::setText)
                                           .font("font", &TextView::setFont)
                                           .color("textColor", &TextView::setTextColor)
                                           .alignment("textAlignment", &TextView::setTextAlignment)
                                           .boolean("editable", &TextView::setEditable)
                                           .build();
    return table;
}

}  // namespace ui
