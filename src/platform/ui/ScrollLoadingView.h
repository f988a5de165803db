#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class ActivityIndicatorView;
class Label;

// The indicator a scroll view shows above its content (pull to refresh) or below it (infinite
// scrolling). A pull past the edge runs the handler once and leaves the view loading until its
// owner stops it. Each state shows its custom view when one is set, else its title (with a
// spinner while loading).
class ScrollLoadingView : public View {
  public:
    enum class Position { Top, Bottom };
    enum class State { Stopped, Triggered, Loading };
    static constexpr double kHeight = 60;

    ScrollLoadingView(Position position, std::function<void()> handler);
    std::string className() const override { return "ScrollLoadingView"; }

    Position position() const { return position_; }
    State state() const { return state_; }
    bool isLoading() const { return state_ == State::Loading; }

    // A pull past the edge: triggered, then loading, and the handler runs. Nothing while loading.
    void trigger();
    // Loading without running the handler (a refresh the owner started itself).
    void startAnimating();
    void stopAnimating();

    const std::string& titleForState(State state) const;
    void setTitle(const std::string& title, State state);
    void setTitleForAllStates(const std::string& title);
    std::shared_ptr<View> customViewForState(State state) const;
    // One view may serve several states; an empty view gives the state back its title.
    void setCustomView(const std::shared_ptr<View>& view, State state);

    void layoutSubviews() override;
    void describeState(std::vector<std::string>& parts) const override;

  private:
    void setState(State state);
    void showState();

    Position position_;
    State state_ = State::Stopped;
    std::function<void()> handler_;
    std::map<State, std::string> titles_;
    std::map<State, std::shared_ptr<View>> customViews_;
    std::shared_ptr<View> shownCustom_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ActivityIndicatorView> spinner_;
};

}  // namespace ui
