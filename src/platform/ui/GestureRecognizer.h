#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace ui {

class View;

// Recognises a gesture on the view it is attached to and tells its targets. The touch input is
// simulated: tests and the driver fire recognisers through their subclasses' operations.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
  public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    explicit GestureRecognizer(Action action);
    virtual ~GestureRecognizer() = default;

    virtual const char* className() const { return "GestureRecognizer"; }

    // An action that runs only while `owner` lives (an empty owner means always).
    void addTarget(std::weak_ptr<const void> owner, Action action);
    void addAction(Action action) { addTarget({}, std::move(action)); }
    void removeAllTargets() { targets_.clear(); }

    std::shared_ptr<View> view() const { return view_.lock(); }
    void setView(std::weak_ptr<View> view) { view_ = std::move(view); }
    State state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
    // Asked before the gesture begins; an empty slot means yes.
    std::function<bool(GestureRecognizer&)> shouldBegin;

    // Where the gesture is, in a view's coordinates (the attached view's when none).
    gfx::Point locationInView(const View* view) const;
    void setLocation(gfx::Point inAttachedView) { location_ = inAttachedView; }
    int numberOfTouches() const { return touches_; }

  protected:
    // Moves to a state and tells the targets (every state but Possible and Failed).
    bool transition(State state);
    bool canFire();
    int touches_ = 1;

  private:
    struct Target {
        std::weak_ptr<const void> owner;
        bool owned = false;
        Action action;
    };
    std::vector<Target> targets_;
    std::weak_ptr<View> view_;
    State state_ = State::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    gfx::Point location_;
};

}  // namespace ui
