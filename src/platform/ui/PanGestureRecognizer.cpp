/*
 * Turns a drag into state transitions: begin clears the running values and enters Began, each move
 * adds a delta and enters Changed, and end enters Ended. The active flag ties the phases together,
 * so move and end do nothing without a successful begin.
 */
#include "platform/ui/PanGestureRecognizer.h"

namespace ui {

gfx::Point PanGestureRecognizer::translationInView(const View*) const {
    return translation_;
}
void PanGestureRecognizer::setTranslation(gfx::Point t, const View*) {
    translation_ = t;
}
gfx::Point PanGestureRecognizer::velocityInView(const View*) const {
    return velocity_;
}

bool PanGestureRecognizer::begin(gfx::Point start) {
    if (active_ || !canFire()) return false;
    active_ = true;
    start_ = start;
    translation_ = {};
    velocity_ = {};
    setLocation(start);
    transition(State::Began);
    return true;
}

void PanGestureRecognizer::move(gfx::Point delta) {
    if (!active_) return;
    translation_ = translation_ + delta;
    setLocation(start_ + translation_);
    transition(State::Changed);
}

void PanGestureRecognizer::end(gfx::Point velocity) {
    if (!active_) return;
    active_ = false;
    // Stored before the transition, so velocityInView already gives the final value in Ended.
    velocity_ = velocity;
    transition(State::Ended);
}

bool PanGestureRecognizer::pan(gfx::Point start, const std::vector<gfx::Point>& steps,
                               gfx::Point velocity) {
    if (!begin(start)) return false;
    for (const auto& s : steps) move(s);
    end(velocity);
    return true;
}

}  // namespace ui
