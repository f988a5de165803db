#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// A tap with a number of taps and touches.
class TapGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    const char* className() const override { return "TapGestureRecognizer"; }

    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int n) { taps_ = n; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }

    // A tap at a point of the attached view; true when it matched and the targets ran.
    bool tap(gfx::Point at, int taps = 1, int touches = 1);

  private:
    int taps_ = 1;
    int touchesRequired_ = 1;
};

}  // namespace ui
