#include "platform/ui/ActionSheet.h"

#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace ui {

ActionSheet::ActionSheet(std::string title, std::shared_ptr<ActionSheetDelegate> delegate,
                         std::string cancelButtonTitle, std::string destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : ChoiceView(delegate), title_(std::move(title)) {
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

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    if (visible_ || !view) return;
    auto self = base::sharedFrom(this);
    keepAlive_ = self;
    setFrame(view->bounds());
    view->addSubview(self);
    visible_ = true;
    setNeedsLayout();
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
        auto button = makeChoiceButton(i, {0, y, b.width(), rowH});
        if (i == destructiveIndex_) button->setTitleColor(gfx::Color::red());
        button->setBackgroundColor(gfx::Color::white());
        panel_->addSubview(button);
        y += rowH;
    }
    addSubview(panel_);
}

void ActionSheet::describeState(std::vector<std::string>& parts) const {
    if (!title_.empty()) parts.push_back("title=" + quoteForDescription(title_));
}

}  // namespace ui
