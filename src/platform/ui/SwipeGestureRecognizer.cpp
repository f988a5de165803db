/*
 * Fires a swipe whose direction bit is in the accepted mask and whose touch count matches exactly.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

namespace ui {

bool SwipeGestureRecognizer::swipe(unsigned direction, int touches, gfx::Point at) {
    if ((direction_ & direction) == 0 || touches != touchesRequired_) return false;
    setLocation(at);
    touches_ = touches;
    if (!canFire()) return false;
    return transition(State::Ended);
}

}  // namespace ui
