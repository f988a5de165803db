#pragma once

#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

// The gradient fill of a progress bar: its colours spread evenly from the left edge to the right
// (bottom to top when vertical). One colour is shown flat as the background.
class PJProgressViewGradient : public ui::View {
  public:
    // A single red colour, horizontal.
    explicit PJProgressViewGradient(gfx::Rect frame = {});
    PJProgressViewGradient(gfx::Rect frame, std::vector<gfx::Color> gradientColors, bool vertical);
    std::string className() const override { return "PJProgressViewGradient"; }

    bool vertical() const { return vertical_; }
    void setVertical(bool v) { vertical_ = v; }
    const std::vector<gfx::Color>& gradientColors() const { return gradientColors_; }
    void setGradientColors(std::vector<gfx::Color> colors) { gradientColors_ = std::move(colors); }

    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;

  private:
    bool vertical_ = false;
    std::vector<gfx::Color> gradientColors_;
};
