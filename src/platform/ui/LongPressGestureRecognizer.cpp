/*
 * Judges an already finished press by its length and finger count, then passes through Began and
 * Ended in one call.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

namespace ui {

bool LongPressGestureRecognizer::press(gfx::Point at, double duration, int touches) {
    if (duration < minimumPressDuration_ || touches != touchesRequired_) return false;
    setLocation(at);
    if (!canFire()) return false;
    transition(State::Began);
    transition(State::Ended);
    return true;
}

}  // namespace ui
