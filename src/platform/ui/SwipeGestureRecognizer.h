#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// A swipe in one of the directions it accepts.
class SwipeGestureRecognizer : public GestureRecognizer {
  public:
    struct Direction {
        static constexpr unsigned Right = 1 << 0;
        static constexpr unsigned Left = 1 << 1;
        static constexpr unsigned Up = 1 << 2;
        static constexpr unsigned Down = 1 << 3;
    };

    using GestureRecognizer::GestureRecognizer;
    const char* className() const override { return "SwipeGestureRecognizer"; }

    unsigned direction() const { return direction_; }
    void setDirection(unsigned d) { direction_ = d; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }

    // A swipe in `direction` (one of Direction); true when it matched and the targets ran.
    bool swipe(unsigned direction, int touches = 1, gfx::Point at = {});

  private:
    unsigned direction_ = Direction::Right;
    int touchesRequired_ = 1;
};

}  // namespace ui
