#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

class WLMSpinnerView;
namespace ui {
class Label;
}

// A countdown as a dashed red ring, filled by the share of time left, with "mm:ss" in its
// middle. Full ring and no text until the first update.
class RoundTimerView : public ui::View {
  public:
    explicit RoundTimerView(gfx::Rect frame);
    std::string className() const override { return "RoundTimerView"; }

    // Seconds left of `total`; a total of 0 changes nothing.
    void updateWithTimerValue(std::int64_t value, std::int64_t total);

    const std::shared_ptr<WLMSpinnerView>& spinnerView() const { return spinnerView_; }
    const std::shared_ptr<ui::Label>& timerLabel() const { return timerLabel_; }

  private:
    std::shared_ptr<WLMSpinnerView> spinnerView_;
    std::shared_ptr<ui::Label> timerLabel_;
};
