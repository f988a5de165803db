#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// A press held for at least the minimum duration: Began when recognised, Ended when lifted.
class LongPressGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    const char* className() const override { return "LongPressGestureRecognizer"; }

    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double s) { minimumPressDuration_ = s; }

    // Fingers that must press together (1 by default).
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }

    // A press of `duration` seconds with `touches` fingers at a point; true when it was long
    // enough with the required fingers and the targets ran.
    bool press(gfx::Point at, double duration, int touches = 1);

  private:
    double minimumPressDuration_ = 0.5;
    int touchesRequired_ = 1;
};

}  // namespace ui
