/*
 * Declares a display-only bar whose state is a fraction and two optional colours, read when it
 * draws.
 */
#pragma once

#include "platform/ui/View.h"

namespace ui {

// A bar filled to a progress between 0 and 1.
class ProgressView : public View {
  public:
    ProgressView();
    explicit ProgressView(gfx::Rect frame);
    std::string className() const override { return "ProgressView"; }

    double progress() const { return progress_; }
    void setProgress(double p, bool animated = false);
    std::optional<gfx::Color> progressTintColor() const { return progressTint_; }
    void setProgressTintColor(std::optional<gfx::Color> c) { progressTint_ = c; }
    std::optional<gfx::Color> trackTintColor() const { return trackTint_; }
    void setTrackTintColor(std::optional<gfx::Color> c) { trackTint_ = c; }

    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  private:
    // Stays within 0 to 1, since setProgress clamps before storing; drawing multiplies the width
    // by it unchecked.
    double progress_ = 0;
    // Empty means a fallback chosen when drawing: the view's tint colour, then system blue.
    std::optional<gfx::Color> progressTint_;
    std::optional<gfx::Color> trackTint_;
};

}  // namespace ui
