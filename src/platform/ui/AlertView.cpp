/*
 * Builds a modal alert and keeps the list of those showing. The constructor collects the button
 * titles, setAlertViewStyle makes the text fields, and show() puts the alert over the key window.
 * layoutSubviews then builds the visible box from those parts, from scratch on every pass. show()
 * adds the alert to a shared list and didHide() takes it off; the list holds strong references, so
 * a showing alert lives on without its creator.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
std::vector<std::shared_ptr<AlertView>>& shown() {
    static base::SharedSlot<std::vector<std::shared_ptr<AlertView>>> alerts;
    return *alerts.get();
}
}  // namespace

AlertView::AlertView(std::string title, std::string message,
                     std::shared_ptr<AlertViewDelegate> delegate, std::string cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : ChoiceView(Device::current().screenBounds(), delegate),
      title_(std::move(title)),
      message_(std::move(message)) {
    setBackgroundColor(gfx::Color::black().withAlpha(0.4));
    // An empty cancel title adds no button, so the other titles then start at index 0 instead of
    // 1.
    if (!cancelButtonTitle.empty()) {
        buttons_.push_back(std::move(cancelButtonTitle));
        cancelIndex_ = 0;
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
}

int AlertView::firstOtherButtonIndex() const {
    int first = cancelIndex_ == 0 ? 1 : 0;
    // With a cancel button alone, first is 1 and the count is 1, so the answer is -1.
    return first < numberOfButtons() ? first : -1;
}

void AlertView::setAlertViewStyle(Style s) {
    style_ = s;
    // Choosing a style again replaces the fields, and anything typed in the old ones goes with
    // them.
    fields_.clear();
    int count = s == Style::Default ? 0 : (s == Style::LoginAndPasswordInput ? 2 : 1);
    for (int i = 0; i < count; ++i) {
        auto f = std::make_shared<TextField>(gfx::Rect{0, 0, 240, 28});
        f->setBorderStyle(TextField::BorderStyle::RoundedRect);
        // In the login style field 0 is plain and field 1 hides its text.
        f->setSecureTextEntry(s == Style::SecureTextInput ||
                              (s == Style::LoginAndPasswordInput && i == 1));
        f->setOutletName("alertTextField" + std::to_string(i));
        fields_.push_back(f);
    }
    setNeedsLayout();
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    if (index < 0 || index >= int(fields_.size())) {
        LOG_ERROR("ui: alert text field {} out of range", index);
        return nullptr;
    }
    return fields_[std::size_t(index)];
}

void AlertView::show() {
    // A second call while showing does nothing, which keeps the alert from being listed twice.
    if (visible_) return;
    auto window = Application::shared().keyWindow();
    auto self = base::sharedFrom(this);
    // Without a key window the alert joins no view, yet it still counts as visible and is listed.
    if (window) {
        setFrame(window->bounds());
        // It covers the window through a turn; the box keeps to the middle.
        setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        window->addSubview(self);
    }
    visible_ = true;
    shown().push_back(self);
    setNeedsLayout();
}

void AlertView::willHide() {
    for (auto& f : fields_) f->resignFirstResponder();
}

void AlertView::didHide() {
    auto& list = shown();
    // This drops the list's reference; if no other owner holds the alert, it is destroyed here.
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](auto& a) { return a.get() == this; }),
        list.end());
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
    // The caller gets a copy, so it can dismiss alerts while walking the result.
    return shown();
}

void AlertView::layoutSubviews() {
    // The box and buttons are made anew, but the text fields are the same objects moved into the
    // new box, so typed text survives a layout.
    if (box_) box_->removeFromSuperview();
    buttonViews_.clear();
    double w = 270;
    box_ = std::make_shared<View>(gfx::Rect{0, 0, w, 0});
    box_->setBackgroundColor(gfx::Color::whiteLevel(0.97));
    box_->setCornerRadius(7);
    box_->setClipsToBounds(true);
    // y is the running height of the content. A title 21 high moves it from 18 to 45; with no
    // message or fields, the gap makes it 57 and one button row 101.
    double y = 18;
    auto addLabel = [&](const std::string& text, const gfx::Font& font) {
        if (text.empty()) return;
        gfx::Size s = gfx::boundingSize(text, font, w - 32);
        auto l = std::make_shared<Label>(gfx::Rect{16, y, w - 32, std::ceil(s.height)});
        l->setText(text);
        l->setFont(font);
        l->setNumberOfLines(0);
        l->setTextAlignment(gfx::TextAlignment::Center);
        box_->addSubview(l);
        y += std::ceil(s.height) + 6;
    };
    addLabel(title_, gfx::Font::boldSystemFont(17));
    addLabel(message_, gfx::Font::systemFont(14));
    for (auto& f : fields_) {
        f->setFrame({16, y + 4, w - 32, 28});
        box_->addSubview(f);
        y += 36;
    }
    y += 12;
    // Two buttons side by side, otherwise one per row; the cancel button goes last in rows.
    std::vector<int> order;
    // With cancel at index 0, two buttons give the order 0, 1 and three give 1, 2, 0.
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelIndex_) order.push_back(i);
    }
    if (cancelIndex_ >= 0) {
        if (numberOfButtons() == 2)
            order.insert(order.begin(), cancelIndex_);
        else
            order.push_back(cancelIndex_);
    }
    auto make = [&](int index, gfx::Rect r) {
        auto b = makeChoiceButton(index, r);
        b->setFont(index == cancelIndex_ ? gfx::Font::boldSystemFont(17)
                                         : gfx::Font::systemFont(17));
        box_->addSubview(b);
        // Stored in display order, so a position here can differ from the button's index;
        // makeChoiceButton gets the real index.
        buttonViews_.push_back(b);
    };
    if (order.size() == 2) {
        make(order[0], {0, y, w / 2, 44});
        make(order[1], {w / 2, y, w / 2, 44});
        y += 44;
    } else {
        for (int i : order) {
            make(i, {0, y, w, 44});
            y += 44;
        }
    }
    gfx::Rect b = bounds();
    // The height is known only now, so the box is centred last: at y = 101 its top is 50.5 above
    // the middle.
    box_->setFrame({b.midX() - w / 2, b.midY() - y / 2, w, y});
    addSubview(box_);
}

void AlertView::describeState(std::vector<std::string>& parts) const {
    parts.push_back("title=" + quoteForDescription(title_));
}

std::vector<std::string> AlertView::visibleTexts() const {
    return {};
}

}  // namespace ui
