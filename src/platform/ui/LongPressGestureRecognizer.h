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

    // A press of `duration` seconds at a point; true when it was long enough and the targets ran.
    bool press(gfx::Point at, double duration);

  private:
    double minimumPressDuration_ = 0.5;
};

}  // namespace ui
