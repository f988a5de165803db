/*
 * Runs a single-line text input: taking and giving up focus, editing the text, placing the two
 * side views and drawing the result. Typing and deleting both end in replace(), which asks the
 * delegate, rebuilds the text and then tells listeners; an insert first takes focus if the field
 * lacks it. The editing flag, changed only on gaining or losing focus, also decides which side
 * views show, and these in turn narrow the area the text is measured and drawn in. Offsets and
 * lengths within the text count UTF-16 units, while the text itself is held as UTF-8.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <utility>

#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/PropertyTable.h"
#include "platform/ui/ScrollView.h"

namespace ui {

TextField::TextField() = default;
TextField::TextField(gfx::Rect frame) : Control(frame) {}

bool TextField::isFirstResponder() const {
    return Keyboard::firstResponder().get() == this;
}

// Two parties can refuse: this field's delegate, asked first, and then the text field that has
// focus, through its own delegate. Either refusal returns false before any state here changes, so
// focus stays where it was.
bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!isEnabled()) return false;
    // Holds the field alive through the callbacks below, even if one drops the last other owner.
    // The field must therefore already be owned by a shared_ptr.
    auto keep = shared_from_this();
    auto d = delegate();
    if (d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (auto other = Keyboard::firstResponder()) {
        if (auto field = std::dynamic_pointer_cast<TextField>(other)) {
            if (!field->resignFirstResponder()) return false;
        }
    }
    Keyboard::setFirstResponder(keep);
    editing_ = true;
    // Empties the text directly: the delegate's range check is not asked and no EditingChanged is
    // sent.
    if (clearsOnBegin_) text_.clear();
    // Must follow the change of editing_, which the WhileEditing and UnlessEditing modes read.
    updateSideViews();
    if (d) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    return true;
}

// A field without focus counts as resigned and returns true without asking its delegate. Otherwise
// the state is settled before the did-end callbacks, so they see a field that is no longer
// editing.
bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = shared_from_this();
    auto d = delegate();
    if (d && !d->textFieldShouldEndEditing(*this)) return false;
    editing_ = false;
    allSelected_ = false;
    Keyboard::resign(this);
    updateSideViews();
    if (d) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    return true;
}

void TextField::tapped(gfx::Point) {
    becomeFirstResponder();
}

bool TextField::replace(gfx::TextRange range, const std::string& with) {
    if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, range, with)) {
        return false;
    }
    // Keeps what lies before and after the range. With "abcd", range {1, 2} and "X", before is
    // "a", after is "d" and the text becomes "aXd". The test against len keeps the unsigned
    // subtraction from wrapping when the range reaches the end.
    std::string before = base::text::utf16Substring(text_, 0, range.location);
    std::size_t len = base::text::utf16Length(text_);
    std::string after = range.end() < len
                            ? base::text::utf16Substring(text_, range.end(), len - range.end())
                            : std::string();
    text_ = before + with + after;
    scrollToVisible();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    base::NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
    return true;
}

// Only the nearest enclosing scroll view moves; the walk stops there, and without one nothing
// happens.
void TextField::scrollToVisible() {
    for (auto up = superview(); up; up = up->superview()) {
        if (auto scroll = std::dynamic_pointer_cast<ScrollView>(up)) {
            scroll->scrollRectToVisible(convertRectToView(bounds(), scroll.get()), false);
            return;
        }
    }
}

bool TextField::insertText(const std::string& text) {
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    // Measured after taking focus, since clearsOnBegin_ may just have emptied the text.
    std::size_t len = base::text::utf16Length(text_);
    // The selection is dropped before the delegate is asked, so it is gone even when the
    // replacement is refused.
    if (std::exchange(allSelected_, false))
        return replace({0, len}, base::text::sanitizeUtf8(text));
    return replace({len, 0}, base::text::sanitizeUtf8(text));
}

bool TextField::deleteBackward() {
    if (!isFirstResponder()) return false;
    std::size_t len = base::text::utf16Length(text_);
    if (len == 0) return false;
    if (std::exchange(allSelected_, false)) return replace({0, len}, "");
    // A surrogate pair goes as one character.
    std::string last = base::text::utf16Substring(text_, len - 1, 1);
    // An empty one-unit substring is taken to mean half of a surrogate pair, so both units go:
    // with "a" and an emoji, len is 3, the range is {1, 2} and "a" remains. The clamp below keeps
    // len - units from wrapping.
    std::size_t units = last.empty() ? 2 : 1;
    if (units > len) units = len;
    return replace({len - units, units}, "");
}

void TextField::pressReturn() {
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return;
    sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
}

// Asks textFieldShouldClear instead of the range check, and works without focus.
bool TextField::clear() {
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
    text_.clear();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    return true;
}

void TextField::setAttributedPlaceholder(std::optional<gfx::AttributedString> placeholder) {
    // Copied out before the move below empties the argument. Passing nullopt clears both forms.
    placeholder_ = placeholder ? placeholder->string() : std::string();
    attributedPlaceholder_ = std::move(placeholder);
}

// The slot is leftView_ or rightView_ itself, by reference. The old view leaves the hierarchy
// before the new one enters, and null just removes it.
void TextField::setSideView(std::shared_ptr<View>& slot, std::shared_ptr<View> view) {
    if (slot == view) return;
    if (slot) slot->removeFromSuperview();
    slot = std::move(view);
    if (slot) addSubview(slot);
    updateSideViews();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
    setSideView(leftView_, std::move(view));
}

void TextField::setRightView(std::shared_ptr<View> view) {
    setSideView(rightView_, std::move(view));
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    leftMode_ = mode;
    updateSideViews();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
    rightMode_ = mode;
    updateSideViews();
}

bool TextField::showsSideView(const std::shared_ptr<View>& view, TextFieldViewMode mode) const {
    if (!view) return false;
    switch (mode) {
        case TextFieldViewMode::Always:
            return true;
        case TextFieldViewMode::WhileEditing:
            return editing_;
        case TextFieldViewMode::UnlessEditing:
            return !editing_;
        case TextFieldViewMode::Never:
            break;
    }
    return false;
}

// Hidden views are placed too, so they are ready when the mode shows them. In bounds of 200 by 30,
// a 20 by 20 right view lands at x 180, y 5.
void TextField::placeSideView(const std::shared_ptr<View>& view, TextFieldViewMode mode,
                              bool left) {
    if (!view) return;
    gfx::Rect b = bounds();
    gfx::Size size = view->frame().size;
    double x = left ? 0 : b.width() - size.width;
    view->setFrame({{x, (b.height() - size.height) / 2}, size});
    view->setHidden(!showsSideView(view, mode));
}

void TextField::updateSideViews() {
    placeSideView(leftView_, leftMode_, true);
    placeSideView(rightView_, rightMode_, false);
}

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    updateSideViews();
}

gfx::Rect TextField::textRect() const {
    gfx::Rect area = bounds().insetBy(borderStyle_ == BorderStyle::None ? 0 : 7, 0);
    double left = showsSideView(leftView_, leftMode_) ? leftView_->frame().size.width : 0;
    double right = showsSideView(rightView_, rightMode_) ? rightView_->frame().size.width : 0;
    // The border's inset already covers part of a side view, so only the excess is taken off. With
    // an inset of 7, a left view 20 wide takes 13 more and the text starts at 20, where the view
    // ends; one 5 wide takes nothing.
    left = std::max(0.0, left - (area.x() - bounds().x()));
    right = std::max(0.0, right - (bounds().maxX() - area.maxX()));
    double width = std::max(0.0, area.width() - left - right);
    return {{area.x() + left, area.y()}, {width, area.height()}};
}

gfx::Font TextField::effectiveFont() const {
    if (!adjustsToFit_ || text_.empty() || secure_) return font_;
    const double width = textRect().width();
    if (width <= 0 || gfx::measure(text_, font_).width <= width) return font_;
    const double size = font_.pointSize();
    // The floor never exceeds the font's own size, so a larger minimum leaves the font unchanged.
    const double floor = std::min(size, minimumFontSize_ > 0 ? minimumFontSize_ : size / 2);
    gfx::Font f = font_;
    // Steps down by half a point until the text fits, the last step landing exactly on the floor:
    // from 17 with no minimum, 16.5, 16 and so on to 8.5. Text still too wide there is clipped
    // when drawn.
    for (double s = size; s > floor;) {
        s = std::max(floor, s - 0.5);
        f = font_.withSize(s);
        if (gfx::measure(text_, f).width <= width) break;
    }
    return f;
}

void TextField::drawContent(gfx::Context& ctx) const {
    gfx::Rect b = bounds();
    if (borderStyle_ == BorderStyle::RoundedRect) {
        ctx.setFillColor(gfx::Color::white());
        ctx.fillRoundedRect(b, 5);
        ctx.setStrokeColor(gfx::Color::whiteLevel(0.8));
        ctx.setLineWidth(1);
        // Inset by half the line width so that the whole stroke falls inside the bounds.
        ctx.strokeRoundedRect(b.insetBy(0.5, 0.5), 5);
    } else if (borderStyle_ != BorderStyle::None) {
        ctx.setStrokeColor(gfx::Color::darkGray());
        ctx.setLineWidth(1);
        ctx.strokeRect(b.insetBy(0.5, 0.5));
    }
    gfx::Rect area = textRect();
    std::string shown = text_;
    if (secure_) {
        shown.clear();
        // One bullet for each UTF-16 unit, so an emoji made of a surrogate pair shows as two.
        for (std::size_t i = 0; i < base::text::utf16Length(text_); ++i) shown += "•";
    }
    bool placeholder = shown.empty();
    if (placeholder) shown = placeholder_;
    if (shown.empty() || area.isNull()) return;
    if (placeholder && attributedPlaceholder_) {
        double h = attributedPlaceholder_->boundingSize(area.width(), 1).height;
        ctx.drawAttributedText(*attributedPlaceholder_,
                               {area.x(), area.midY() - h / 2, area.width(), h}, 1);
        return;
    }
    const gfx::Font font = placeholder ? font_ : effectiveFont();
    double h = font.lineHeight();
    gfx::Rect line{area.x(), area.midY() - h / 2, area.width(), h};
    ctx.drawText(shown, line, font, placeholder ? gfx::Color::whiteLevel(0.7) : textColor_,
                 alignment_, gfx::LineBreakMode::Clip, 1);
}

void TextField::describeState(std::vector<std::string>& parts) const {
    // Secure text is reported as a fixed "***", which gives away neither its content nor its
    // length.
    parts.push_back("text=" +
                    quoteForDescription(secure_ ? std::string(text_.empty() ? "" : "***") : text_));
    if (text_.empty() && !placeholder_.empty()) {
        parts.push_back("placeholder=" + quoteForDescription(placeholder_));
    }
    if (editing_) parts.push_back("editing");
    Control::describeState(parts);
}

std::vector<std::string> TextField::visibleTexts() const {
    if (!text_.empty()) return {secure_ ? std::string("***") : text_};
    if (!placeholder_.empty()) return {placeholder_};
    return {};
}

namespace {
std::optional<std::string> readName(const base::Value& value) {
    if (!value.isString()) return std::nullopt;
    return *value.getString();
}
}  // namespace

const PropertyTable& TextField::propertyTable() {
    // The stand-in keyboard looks the same for all kinds: their names are read and dropped.
    auto ignore = [](TextField&, const std::string&) {};
    // Built on the first call and shared by all text fields. Control's table comes from a function
    // call, so it exists by then whatever order static objects are initialised in.
    static const PropertyTable table =
        PropertyTableBuilder<TextField>(Control::propertyTable())
            .string("text", &TextField::setText)
            .string("placeholder", &TextField::setPlaceholder)
            .font("font", &TextField::setFont)
            .boolean("adjustsFontSizeToFitWidth", &TextField::setAdjustsFontSizeToFitWidth)
            .color("textColor", &TextField::setTextColor)
            .alignment("textAlignment", &TextField::setTextAlignment)
            .boolean("secureTextEntry", &TextField::setSecureTextEntry)
            .boolean("clearsOnBeginEditing", &TextField::setClearsOnBeginEditing)
            .enumeration<BorderStyle>("borderStyle",
                                      {{"none", BorderStyle::None},
                                       {"line", BorderStyle::Line},
                                       {"bezel", BorderStyle::Bezel},
                                       {"roundedRect", BorderStyle::RoundedRect}},
                                      &TextField::setBorderStyle)
            .property("keyboardType", readName, ignore)
            .property("returnKeyType", readName, ignore)
            .build();
    return table;
}

}  // namespace ui
