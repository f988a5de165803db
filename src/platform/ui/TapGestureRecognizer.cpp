/*
 * Ends the gesture only for a tap whose tap and touch counts both match exactly.
 */
#include "platform/ui/TapGestureRecognizer.h"

namespace ui {

bool TapGestureRecognizer::tap(gfx::Point at, int taps, int touches) {
    if (taps != taps_ || touches != touchesRequired_) return false;
    // Location and touch count stay updated even when canFire() then refuses.
    setLocation(at);
    touches_ = touches;
    if (!canFire()) return false;
    return transition(State::Ended);
}

}  // namespace ui
