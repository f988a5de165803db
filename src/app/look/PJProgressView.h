#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

class PJProgressViewGradient;

// A progress bar: the fill covers the whole bar and a light "white view" hides the part beyond
// the current progress. Solid form (configure / the frame constructor) or gradient form (create).
// No animation: every setProgress lays the white view out at once.
class PJProgressView : public ui::View {
  public:
    // As a layout file makes it: no subviews until configure().
    PJProgressView();
    // The solid form built in code; its white view is achivementHeaderColor.
    explicit PJProgressView(gfx::Rect frame);
    // The gradient form. No colours: red, amber, green. An outside border puts a 1-point
    // border view around the fill.
    static std::shared_ptr<PJProgressView> create(
        gfx::Rect frame, std::optional<std::vector<gfx::Color>> gradientColors, bool outsideBorder,
        bool vertical);
    std::string className() const override { return "PJProgressView"; }
    static void registerClass();

    // Builds the solid form on a bar that exists (white view "#f0f0f2", orange fill sized to the
    // bar now). A second call stacks a new pair of views over the old one.
    void configure();
    // The solid fill's colour; nothing in the gradient form.
    void setProgressColor(gfx::Color color);

    float minimumValue() const { return minimumValue_; }
    void setMinimumValue(float v) { minimumValue_ = v; }
    float maximumValue() const { return maximumValue_; }
    void setMaximumValue(float v) { maximumValue_ = v; }
    float progress() const { return progress_; }
    // Clamped to the bounds (not-a-number gives the minimum), then the white view is laid out.
    void setProgress(float value);
    float emptyPartAlpha() const { return emptyPartAlpha_; }
    void setEmptyPartAlpha(float alpha);
    // Kept for callers; nothing animates.
    float progressAnimationDuration() const { return progressAnimationDuration_; }
    void setProgressAnimationDuration(float d) { progressAnimationDuration_ = d; }
    gfx::Color outsideBorderColor() const { return outsideBorderColor_; }
    void setOutsideBorderColor(gfx::Color color);
    const std::vector<gfx::Color>& gradientColors() const { return gradientColors_; }
    bool outsideBorder() const { return outsideBorder_; }
    bool vertical() const { return vertical_; }
    bool firstTimeProgressValueIsSet() const { return firstTimeProgressValueIsSet_; }
    void setFirstTimeProgressValueIsSet(bool v) { firstTimeProgressValueIsSet_ = v; }

    // The bar's subviews, not owned here (the bar owns them as subviews).
    std::shared_ptr<ui::View> borderView() const { return borderView_.lock(); }
    void setBorderView(const std::shared_ptr<ui::View>& v) { borderView_ = v; }
    std::shared_ptr<ui::View> whiteView() const { return whiteView_.lock(); }
    void setWhiteView(const std::shared_ptr<ui::View>& v) { whiteView_ = v; }
    std::shared_ptr<PJProgressViewGradient> gradientView() const { return gradientView_.lock(); }
    void setGradientView(const std::shared_ptr<PJProgressViewGradient>& v) { gradientView_ = v; }
    std::shared_ptr<ui::View> gradView() const { return gradView_.lock(); }
    void setGradView(const std::shared_ptr<ui::View>& v) { gradView_ = v; }

    // Places the white view over the part beyond the progress.
    void changeWhiteView();

    void describeState(std::vector<std::string>& parts) const override;
    static const ui::PropertyTable& propertyTable();
    const ui::PropertyTable& properties() const override { return propertyTable(); }

  private:
    void buildSolid(gfx::Color whiteColor);
    void setDefaults();

    float minimumValue_ = 0;
    float maximumValue_ = 1;
    float progress_ = 0;
    float emptyPartAlpha_ = 1.0f;
    float progressAnimationDuration_ = 0.2f;
    gfx::Color outsideBorderColor_ = gfx::Color::black();
    std::vector<gfx::Color> gradientColors_;
    bool outsideBorder_ = false;
    bool vertical_ = false;
    bool firstTimeProgressValueIsSet_ = true;
    std::weak_ptr<ui::View> borderView_;
    std::weak_ptr<ui::View> whiteView_;
    std::weak_ptr<PJProgressViewGradient> gradientView_;
    std::weak_ptr<ui::View> gradView_;
};
