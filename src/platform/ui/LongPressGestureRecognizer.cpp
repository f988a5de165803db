#include "platform/ui/LongPressGestureRecognizer.h"

namespace ui {

bool LongPressGestureRecognizer::press(gfx::Point at, double duration) {
    if (duration < minimumPressDuration_) return false;
    setLocation(at);
    if (!canFire()) return false;
    transition(State::Began);
    transition(State::Ended);
    return true;
}

}  // namespace ui
