/*
 * Moves a loading indicator between stopped, triggered and loading, and keeps its subviews in step
 * with that state. Each actual change goes through setState, which redraws through showState and
 * then tells the enclosing scroll view, so that it can adjust its insets and offset. Titles and
 * custom views are kept per state; changing one redraws at once without touching the state.
 * Nothing here ends a load by itself: the state stays loading until stopAnimating is called.
 */
#include "platform/ui/ScrollLoadingView.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace ui {

// Only the top position gets default titles. At the bottom titleForState returns an empty string
// until a title is set, which ScrollView reads as a reason to hide the stopped indicator.
ScrollLoadingView::ScrollLoadingView(Position position, std::function<void()> handler)
    : position_(position), handler_(std::move(handler)) {
    setFrame({0, 0, 320, kHeight});
    setAutoresizingMask(Autoresizing::FlexibleWidth);
    if (position == Position::Top) {
        titles_ = {{State::Stopped, "Pull to refresh"},
                   {State::Triggered, "Release to refresh"},
                   {State::Loading, "Loading..."}};
    }
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(gfx::Font::boldSystemFont(14));
    titleLabel_->setTextColor(gfx::Color::whiteLevel(0.45));
    titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(titleLabel_);
    spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::Gray);
    addSubview(spinner_);
    // Must come last: showState dereferences both the label and the spinner.
    showState();
}

void ScrollLoadingView::trigger() {
    if (state_ == State::Loading) return;
    // The handler or a scroll callback may drop the scroll view's reference to this view, so it is
    // held until the end.
    auto keep = shared_from_this();
    setState(State::Triggered);
    setState(State::Loading);
    // Runs after the state is loading, so a handler that finishes at once can call stopAnimating
    // and leave the view stopped.
    if (handler_) handler_();
}

void ScrollLoadingView::startAnimating() {
    setState(State::Loading);
}

void ScrollLoadingView::stopAnimating() {
    setState(State::Stopped);
}

void ScrollLoadingView::setState(State state) {
    if (state == state_) return;
    state_ = state;
    showState();
    // The scroll view makes room for a loading indicator above its content, and gives it back.
    if (auto scroll = std::dynamic_pointer_cast<ScrollView>(superview()))
        scroll->loadingViewChanged();
}

const std::string& ScrollLoadingView::titleForState(State state) const {
    // Static, because the method returns a reference that must outlive the call.
    static const std::string none;
    auto it = titles_.find(state);
    return it == titles_.end() ? none : it->second;
}

void ScrollLoadingView::setTitle(const std::string& title, State state) {
    titles_[state] = title;
    showState();
}

void ScrollLoadingView::setTitleForAllStates(const std::string& title) {
    for (State s : {State::Stopped, State::Triggered, State::Loading}) titles_[s] = title;
    showState();
}

std::shared_ptr<View> ScrollLoadingView::customViewForState(State state) const {
    auto it = customViews_.find(state);
    return it == customViews_.end() ? nullptr : it->second;
}

void ScrollLoadingView::setCustomView(const std::shared_ptr<View>& view, State state) {
    if (view)
        customViews_[state] = view;
    else
        customViews_.erase(state);
    showState();
}

void ScrollLoadingView::showState() {
    auto custom = customViewForState(state_);
    // A view that serves both the old and the new state stays in place instead of being removed
    // and added again.
    if (shownCustom_ && shownCustom_ != custom) shownCustom_->removeFromSuperview();
    shownCustom_ = custom;
    if (custom && custom->superview().get() != this) addSubview(custom);
    titleLabel_->setText(custom ? "" : titleForState(state_));
    titleLabel_->setHidden(custom != nullptr);
    if (!custom && state_ == State::Loading)
        spinner_->startAnimating();
    else
        spinner_->stopAnimating();
    setNeedsLayout();
}

void ScrollLoadingView::layoutSubviews() {
    gfx::Rect b = bounds();
    if (shownCustom_) {
        // A custom view keeps its own size and is centred: 100 by 20 within 320 by 60 lands at
        // (110, 20).
        gfx::Size s = shownCustom_->frame().size;
        shownCustom_->setFrame(
            {(b.width() - s.width) / 2, (b.height() - s.height) / 2, s.width, s.height});
    }
    bool titled = !titleLabel_->text().empty();
    // Beside a title the spinner ends where the label starts, at x 60. With no title it is
    // centred, at x 150 for a width of 320.
    spinner_->setFrame({titled ? 40 : (b.width() - 20) / 2, (b.height() - 20) / 2, 20, 20});
    titleLabel_->setFrame({60, 0, std::max(0.0, b.width() - 120), b.height()});
}

void ScrollLoadingView::describeState(std::vector<std::string>& parts) const {
    switch (state_) {
        case State::Stopped:
            parts.push_back("stopped");
            break;
        case State::Triggered:
            parts.push_back("triggered");
            break;
        case State::Loading:
            parts.push_back("loading");
            break;
    }
}

}  // namespace ui
