#pragma once

#include <vector>

#include "platform/ui/GestureRecognizer.h"

namespace ui {

// A drag: Began, Changed for each step, Ended. The translation adds up from the start.
class PanGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    const char* className() const override { return "PanGestureRecognizer"; }

    gfx::Point translationInView(const View* view = nullptr) const;
    void setTranslation(gfx::Point t, const View* view = nullptr);
    gfx::Point velocityInView(const View* view = nullptr) const;

    // A whole drag from `start` through steps (each a movement since the last), then lifted
    // with a final velocity in points per second. False when the recogniser did not begin.
    bool pan(gfx::Point start, const std::vector<gfx::Point>& steps, gfx::Point velocity = {});
    // The single phases, for drags driven step by step.
    bool begin(gfx::Point start);
    void move(gfx::Point delta);
    void end(gfx::Point velocity = {});

  private:
    gfx::Point translation_;
    gfx::Point velocity_;
    gfx::Point start_;
    bool active_ = false;
};

}  // namespace ui
