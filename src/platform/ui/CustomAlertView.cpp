/*
 * Shows a dimmed overlay with a centred box of title, message, content view and buttons. Buttons
 * and their entries are added in step, so one index serves both lists, and a tap travels from the
 * button through that index to the entry's handler. Showing puts the alert on the key window and
 * in a shared list that keeps it alive; dismissing undoes both. Each layout builds a new box and
 * moves the lasting buttons and content view into it.
 */
#include "platform/ui/CustomAlertView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

constexpr double kButtonHeight = 44;

// Holds strong references, so a shown alert lives on even when its creator keeps no pointer to it.
std::vector<std::shared_ptr<CustomAlertView>>& shownCustomAlerts() {
    static base::SharedSlot<std::vector<std::shared_ptr<CustomAlertView>>> alerts;
    return *alerts.get();
}

std::shared_ptr<Label> makeLabel(const std::string& text, const gfx::Font& font, double width) {
    // Measured at the same width the label gets, then rounded up so that a fractional height does
    // not cut the last line.
    gfx::Size size = gfx::boundingSize(text, font, width);
    auto label = std::make_shared<Label>(gfx::Rect{0, 0, width, std::ceil(size.height)});
    label->setText(text);
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setTextAlignment(gfx::TextAlignment::Center);
    return label;
}

// The alert's box: with a blurred background it shows what lies beneath it blurred, under a
// light frost.
class AlertBox : public View {
  public:
    AlertBox(gfx::Rect frame, bool blurred) : View(frame), blurred_(blurred) {}
    void drawBackContent(gfx::Context& ctx) const override {
        if (!blurred_) return;
        // The blur works on what is already drawn, so it has to come before the frost is filled
        // over it.
        ctx.blurDrawn(bounds(), kBlurRadius);
        ctx.setFillColor(gfx::Color::whiteLevel(0.97).withAlpha(0.75));
        ctx.fillRect(bounds());
    }

  private:
    static constexpr double kBlurRadius = 8;
    bool blurred_;
};

}  // namespace

CustomAlertView::CustomAlertView() : View(Device::current().screenBounds()) {
    setBackgroundColor(gfx::Color::black().withAlpha(0.4));
}

std::shared_ptr<CustomAlertView> CustomAlertView::create(std::string title,
                                                         std::shared_ptr<View> contentView,
                                                         std::string cancelButtonTitle) {
    auto alert = std::make_shared<CustomAlertView>();
    alert->title_ = std::move(title);
    alert->contentView_ = std::move(contentView);
    if (!cancelButtonTitle.empty()) {
        alert->addButtonWithTitle(cancelButtonTitle, ButtonStyle::Cancel,
                                  [](CustomAlertView& a) { a.dismiss(); });
    }
    return alert;
}

std::shared_ptr<CustomAlertView> CustomAlertView::createWithMessage(std::string title,
                                                                    std::string message,
                                                                    std::string cancelButtonTitle) {
    auto alert = create(std::move(title), nullptr, std::move(cancelButtonTitle));
    alert->message_ = std::move(message);
    return alert;
}

void CustomAlertView::addButtonWithTitle(const std::string& title, ButtonStyle style,
                                         Handler handler) {
    // Entries are only ever appended, so the index captured below stays valid for the alert's
    // life.
    std::size_t index = entries_.size();
    entries_.push_back({title, style, std::move(handler)});
    auto button = Button::create(Button::Type::System, {0, 0, kContainerWidth, kButtonHeight});
    button->setTitle(title);
    button->setFont(style == ButtonStyle::Cancel ? gfx::Font::boldSystemFont(17)
                                                 : gfx::Font::systemFont(17));
    // Bound weakly because the alert owns the button and the button owns this action; a strong
    // reference would be a cycle that keeps the alert alive.
    button->addAction(base::bindWeak(this, [index](CustomAlertView& me) { me.tapped(index); }),
                      ControlEvent::TouchUpInside);
    buttons_.push_back(button);
    setNeedsLayout();
}

std::shared_ptr<Button> CustomAlertView::cancelButton() const {
    for (std::size_t i = 0; i < entries_.size() && i < buttons_.size(); ++i) {
        if (entries_[i].style == ButtonStyle::Cancel) return buttons_[i];
    }
    return nullptr;
}

void CustomAlertView::tapped(std::size_t index) {
    // A tap that arrives before showing or after dismissal does nothing.
    if (!visible_ || index >= entries_.size()) return;
    auto keep = shared_from_this();
    // Copied because the handler may add a button, and growing the entries could destroy the
    // function while it runs.
    Handler handler = entries_[index].handler;
    if (handler) handler(*this);
}

void CustomAlertView::setContentView(std::shared_ptr<View> view) {
    // Setting the same view again leaves it in place; a different one joins the box at the next
    // layout.
    if (contentView_ && contentView_ != view) contentView_->removeFromSuperview();
    contentView_ = std::move(view);
    setNeedsLayout();
}

void CustomAlertView::show() {
    if (visible_) return;
    auto self = std::static_pointer_cast<CustomAlertView>(shared_from_this());
    if (auto window = Application::shared().keyWindow()) {
        setFrame(window->bounds());
        // It covers the window through a turn; the box keeps to the middle.
        setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        window->addSubview(self);
    }
    visible_ = true;
    shownCustomAlerts().push_back(self);
    setNeedsLayout();
}

void CustomAlertView::dismiss() {
    if (!visible_) return;
    // Cleared first, so a nested call during removal returns at once.
    visible_ = false;
    // The shared list may hold the last reference, and erasing it would otherwise destroy the
    // alert inside its own method.
    auto keep = shared_from_this();
    removeFromSuperview();
    auto& list = shownCustomAlerts();
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](auto& a) { return a.get() == this; }),
        list.end());
}

// Returns a copy, so a caller can dismiss alerts while looping over the result.
std::vector<std::shared_ptr<CustomAlertView>> CustomAlertView::visibleAlerts() {
    return shownCustomAlerts();
}

// Stacks the parts downwards with y as the running height, which ends as the height of the box.
// With the default margin of 12 and spacing of 8, no title or message, a content view 100 high and
// two buttons, y goes 12, 112, 120, 164.
void CustomAlertView::layoutSubviews() {
    // Buttons and content view outlive the old box, so they are detached before it is dropped;
    // labels are made afresh.
    if (box_) {
        for (auto& b : buttons_) b->removeFromSuperview();
        if (contentView_) contentView_->removeFromSuperview();
        box_->removeFromSuperview();
    }
    double w = kContainerWidth;
    box_ = std::make_shared<AlertBox>(gfx::Rect{0, 0, w, 0}, blurred_);
    if (!blurred_) box_->setBackgroundColor(gfx::Color::whiteLevel(0.97));
    box_->setCornerRadius(7);
    box_->setClipsToBounds(true);
    double y = margin_;
    double titleTop = y;
    if (!title_.empty()) {
        auto label = makeLabel(title_, gfx::Font::boldSystemFont(17), w - 2 * margin_);
        label->setFrame({margin_, y, w - 2 * margin_, label->frame().height()});
        box_->addSubview(label);
        y += label->frame().height();
    }
    // A short or missing title still takes the minimum height: from 12 with a minimum of 40, a
    // title 21 high ends at 33 but y moves to 52.
    y = std::max(y, titleTop + titleMinHeight_);
    if (!message_.empty()) {
        y += spacing_;
        auto label = makeLabel(message_, gfx::Font::systemFont(14), w - 2 * margin_);
        label->setFrame({margin_, y, w - 2 * margin_, label->frame().height()});
        box_->addSubview(label);
        y += label->frame().height() + spacing_;
    }
    if (contentView_) {
        double h = contentView_->frame().height();
        if (maxContentHeight_ > 0) h = std::min(h, maxContentHeight_);
        contentView_->setFrame({0, y, w, h});
        box_->addSubview(contentView_);
        y += h + spacing_;
    }
    // Two buttons side by side, the cancel one on the left; otherwise one per row.
    if (buttons_.size() == 2) {
        // The second button goes left only if it has the cancel style; otherwise the order of
        // adding stands.
        std::size_t left = entries_[1].style == ButtonStyle::Cancel ? 1 : 0;
        buttons_[left]->setFrame({0, y, w / 2, kButtonHeight});
        buttons_[1 - left]->setFrame({w / 2, y, w / 2, kButtonHeight});
        for (auto& b : buttons_) box_->addSubview(b);
        y += kButtonHeight;
    } else {
        for (auto& b : buttons_) {
            b->setFrame({0, y, w, kButtonHeight});
            box_->addSubview(b);
            y += kButtonHeight;
        }
    }
    gfx::Rect b = bounds();
    // Rounded so the box sits on whole units: in bounds 320 by 480, a box 164 high lands at 25,
    // 158.
    box_->setFrame({std::round((b.width() - w) / 2), std::round((b.height() - y) / 2), w, y});
    addSubview(box_);
}

}  // namespace ui
