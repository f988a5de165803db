/*
 * Shows a list of choices over a window, as a panel along the bottom edge or, on a pad when shown
 * from a rectangle, as a popover beside it. Both show calls settle fromRect_, which later steps
 * read to tell the two forms apart, and then go through present. That sizes the sheet to its host
 * and builds the panel from the button titles; layout builds it again when the size changes. A tap
 * that reaches handleTap closes only a popover, and only from outside its panel.
 */
#include "platform/ui/ActionSheet.h"

#include <algorithm>

#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace ui {

// The order of adding fixes the indices: destructive at 0, then the others, cancel last. A
// destructive title, two others and a cancel get 0, 1, 2 and 3. An empty destructive or cancel
// title adds no button and leaves its index untouched.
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

namespace {

// A sheet covers the window the view is in, whatever part of it the view takes (a cell of a
// list, a bar); a view not in a window is covered itself.
std::shared_ptr<View> sheetHost(const std::shared_ptr<View>& view) {
    if (auto window = view->window()) return window;
    return view;
}

}  // namespace

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    if (visible_ || !view) return;
    fromRect_.reset();
    present(sheetHost(view));
}

void ActionSheet::showFromRect(const gfx::Rect& rect, const std::shared_ptr<View>& view,
                               bool /*animated*/) {
    if (visible_ || !view) return;
    auto host = sheetHost(view);
    if (Device::current().isPad()) {
        fromRect_ = view->convertRectToView(rect, host.get());
    } else {
        fromRect_.reset();
    }
    present(host);
}

void ActionSheet::present(const std::shared_ptr<View>& host) {
    auto self = base::sharedFrom(this);
    // The sheet holds itself, so it stays alive if the caller drops its pointer after showing it.
    keepAlive_ = self;
    setFrame(host->bounds());
    // It covers the window through a turn, its choices rebuilt for the new size.
    setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // Measures from the frame set above, and runs before the delegate is told so that the buttons
    // exist by then.
    buildPanel();
    if (auto d = delegate()) d->willPresentActionSheet(*this);
    host->addSubview(self);
    visible_ = true;
}

gfx::Rect ActionSheet::panelFrame(double height) const {
    gfx::Rect b = bounds();
    if (!fromRect_) return {0, b.maxY() - height, b.width(), height};
    // Below the rectangle, or above it when there is no room, kept inside the view.
    constexpr double kWidth = 272;
    // The inner max keeps the upper bound of clamp from falling below 0 in a view narrower than
    // 272. In a view 768 wide, a rectangle centred at 20 gives -116, which becomes 0.
    double x = std::clamp(fromRect_->midX() - kWidth / 2, 0.0, std::max(0.0, b.width() - kWidth));
    double y = fromRect_->maxY();
    if (y + height > b.maxY()) y = std::max(0.0, fromRect_->minY() - height);
    return {x, y, std::min(kWidth, b.width()), height};
}

void ActionSheet::buildPanel() {
    // A rebuild keeps the colours the buttons were given.
    auto previous = std::move(buttonViews_);
    // A moved-from vector has no promised content, so it is emptied before the loop appends.
    buttonViews_.clear();
    if (panel_) panel_->removeFromSuperview();
    gfx::Rect b = bounds();
    builtFor_ = b.size;
    double rowH = 44;
    double titleH = title_.empty() ? 0 : 44;
    // A popover has no separate cancel button: a tap outside cancels.
    bool cancelRow = cancelIndex_ >= 0 && !fromRect_;
    // Cancel counts only when it has a row, which also brings a gap of 8. With a title and three
    // buttons, cancel among them, the height is 44 + 132 + 8 = 184, or 44 + 88 = 132 as a popover.
    double h = titleH + rowH * (numberOfButtons() - (cancelIndex_ >= 0 && !cancelRow ? 1 : 0)) +
               (cancelRow ? 8 : 0);
    panel_ = std::make_shared<View>(panelFrame(h));
    panel_->setBackgroundColor(gfx::Color::whiteLevel(0.95));
    double width = panel_->frame().width();
    double y = 0;
    if (!title_.empty()) {
        auto l = std::make_shared<Label>(gfx::Rect{10, 0, width - 20, titleH});
        l->setText(title_);
        l->setFont(gfx::Font::systemFont(13));
        l->setTextColor(gfx::Color::gray());
        l->setTextAlignment(gfx::TextAlignment::Center);
        panel_->addSubview(l);
        y += titleH;
    }
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i == cancelIndex_) y += 8;
        auto button = makeChoiceButton(i, {0, y, width, rowH});
        if (i == destructiveIndex_) button->setTitleColor(gfx::Color::red());
        button->setBackgroundColor(gfx::Color::white());
        if (std::size_t(i) < previous.size()) {
            const auto& old = *previous[std::size_t(i)];
            for (unsigned state :
                 {ControlState::Normal, ControlState::Highlighted, ControlState::Selected})
                if (auto color = old.titleColorForState(state))
                    button->setTitleColor(*color, state);
            button->setBackgroundColor(old.backgroundColor());
        }
        // Kept even when cancel gets no row, so that a position in buttonViews_ equals the
        // button's index, which the colour copy above relies on.
        buttonViews_.push_back(button);
        if (i == cancelIndex_ && !cancelRow) continue;
        panel_->addSubview(button);
        y += rowH;
    }
    addSubview(panel_);
}

void ActionSheet::layoutSubviews() {
    if (!panel_ || builtFor_ != bounds().size) buildPanel();
}

bool ActionSheet::handleTap(gfx::Point p) {
    // A tap outside a bottom panel is swallowed without closing it. Outside a popover it counts as
    // a click on cancel, or dismisses with -1 when there is no cancel button.
    if (!fromRect_ || (panel_ && panel_->frame().contains(p))) return true;
    if (cancelIndex_ >= 0) {
        clickButtonAtIndex(cancelIndex_);
    } else {
        dismissWithClickedButtonIndex(-1, true);
    }
    return true;
}

void ActionSheet::describeState(std::vector<std::string>& parts) const {
    if (!title_.empty()) parts.push_back("title=" + quoteForDescription(title_));
}

}  // namespace ui
