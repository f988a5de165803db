#include "platform/ui/ActionSheet.h"

#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace ui {

ActionSheet::ActionSheet(std::string title, std::shared_ptr<ActionSheetDelegate> delegate,
                         std::string cancelButtonTitle, std::string destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(delegate) {
    setBackgroundColor(gfx::Color::black().withAlpha(0.4));
    if (!destructiveButtonTitle.empty()) {
        destructiveIndex_ = 0;
        buttons_.push_back(std::move(destructiveButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
    if (!cancelButtonTitle.empty()) {
        cancelIndex_ = int(buttons_.size());
        buttons_.push_back(std::move(cancelButtonTitle));
    }
}

int ActionSheet::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    setNeedsLayout();
    return int(buttons_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[std::size_t(index)];
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    if (visible_ || !view) return;
    auto self = base::sharedFrom(this);
    keepAlive_ = self;
    setFrame(view->bounds());
    view->addSubview(self);
    visible_ = true;
    setNeedsLayout();
}

void ActionSheet::clickButtonAtIndex(int index) {
    if (!visible_ || dismissing_ || index < 0 || index >= numberOfButtons()) return;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
    if (handler_) handler_(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!visible_ || dismissing_) return;
    dismissing_ = true;
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
    auto self = base::sharedFrom(this);
    auto finish = [self, index] {
        self->removeFromSuperview();
        self->visible_ = false;
        self->dismissing_ = false;
        if (auto d = self->delegate()) d->didDismissWithButtonIndex(*self, index);
        self->keepAlive_.reset();
    };
    if (animated)
        base::RunLoop::main().postDelayed(kDismissDuration, finish);
    else
        finish();
}

void ActionSheet::layoutSubviews() {
    if (panel_) panel_->removeFromSuperview();
    gfx::Rect b = bounds();
    double rowH = 44;
    double titleH = title_.empty() ? 0 : 44;
    double h = titleH + rowH * numberOfButtons() + (cancelIndex_ >= 0 ? 8 : 0);
    panel_ = std::make_shared<View>(gfx::Rect{0, b.maxY() - h, b.width(), h});
    panel_->setBackgroundColor(gfx::Color::whiteLevel(0.95));
    double y = 0;
    if (!title_.empty()) {
        auto l = std::make_shared<Label>(gfx::Rect{10, 0, b.width() - 20, titleH});
        l->setText(title_);
        l->setFont(gfx::Font::systemFont(13));
        l->setTextColor(gfx::Color::gray());
        l->setTextAlignment(gfx::TextAlignment::Center);
        panel_->addSubview(l);
        y += titleH;
    }
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i == cancelIndex_) y += 8;
        auto button = Button::create(Button::Type::System, {0, y, b.width(), rowH});
        button->setTitle(buttons_[std::size_t(i)]);
        if (i == destructiveIndex_) button->setTitleColor(gfx::Color::red());
        button->setBackgroundColor(gfx::Color::white());
        button->addAction(base::bindWeak(this, [i](ActionSheet& s) { s.clickButtonAtIndex(i); }),
                          ControlEvent::TouchUpInside);
        panel_->addSubview(button);
        y += rowH;
    }
    addSubview(panel_);
}

void ActionSheet::describeState(std::vector<std::string>& parts) const {
    if (!title_.empty()) parts.push_back("title=" + quoteForDescription(title_));
}

}  // namespace ui
