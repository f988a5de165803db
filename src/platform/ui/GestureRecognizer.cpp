/*
 * Stores a gesture's targets and location, and runs the targets when the state changes. Subclasses
 * can ask canFire() first and then call transition().
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"

namespace ui {

GestureRecognizer::GestureRecognizer(Action action) {
    addAction(std::move(action));
}

void GestureRecognizer::addTarget(std::weak_ptr<const void> owner, Action action) {
    if (!action) return;
    // An empty owner means "always"; a given one must still live when the gesture fires.
    bool owned = owner.owner_before(std::weak_ptr<const void>{}) ||
                 std::weak_ptr<const void>{}.owner_before(owner);
    // `owned` is kept because an expired owner and an empty one both lock to null, yet only the
    // empty one may still fire.
    targets_.push_back({std::move(owner), owned, std::move(action)});
}

gfx::Point GestureRecognizer::locationInView(const View* view) const {
    auto attached = view_.lock();
    if (!attached || !view || view == attached.get()) return location_;
    return attached->convertPointToView(location_, view);
}

bool GestureRecognizer::canFire() {
    auto v = view_.lock();
    if (!enabled_ || !v) return false;
    if (shouldBegin && !shouldBegin(*this)) {
        state_ = State::Failed;
        state_ = State::Possible;
        return false;
    }
    return true;
}

bool GestureRecognizer::transition(State state) {
    state_ = state;
    // An action may drop the last outside reference to this recogniser, so it holds itself until
    // the loop ends. It must therefore be owned by a shared_ptr.
    auto keep = shared_from_this();
    auto targets = targets_;  // an action may add or remove targets
    for (auto& t : targets) {
        if (t.owned) {
            auto alive = t.owner.lock();
            if (!alive) continue;
            t.action(*this);
        } else {
            t.action(*this);
        }
    }
    // Reset after the actions, which still see the final state.
    if (state == State::Ended || state == State::Cancelled) state_ = State::Possible;
    return true;
}

}  // namespace ui
