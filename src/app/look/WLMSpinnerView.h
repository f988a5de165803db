#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

namespace gfx {
class Image;
}

// The drawing layers the spinner is made of: what each one shows, set by the view.
struct WLMSpinnerLayer {
    gfx::Rect frame;
    std::shared_ptr<gfx::Image> contents;
    std::weak_ptr<WLMSpinnerLayer> mask;
};

// A stroked arc: a circle from `startAngle` to `endAngle`, drawn up to `strokeEnd` of its length.
struct WLMSpinnerShapeLayer {
    gfx::Rect frame;
    gfx::Point center;
    double radius = 0;
    double startAngle = 0;
    double endAngle = 0;
    bool clockwise = true;
    bool hasPath = false;
    double lineWidth = 1;
    gfx::Color strokeColor = gfx::Color::black();
    gfx::Color fillColor = gfx::Color::clear();
    std::vector<double> lineDashPattern;  // empty: solid
    double strokeEnd = 1;
    // How long the latest change of strokeEnd animates; 0 when it was set at once.
    double animationDuration = 0;
};

// Progress 0...1 as a ring that starts at 12 o'clock and runs clockwise, over an optional image
// cut to the circle inside the ring.
class WLMSpinnerView : public ui::View {
  public:
    static constexpr double kDefaultWellThickness = 6;
    static constexpr double kMinimumAnimationDuration = 0.2;

    WLMSpinnerView();
    explicit WLMSpinnerView(gfx::Rect frame);
    std::string className() const override { return "WLMSpinnerView"; }
    // Lets layout files place the view by its class name.
    static void registerClass();

    double progress() const { return progress_; }
    void setProgress(double progress) { setProgress(progress, false); }
    // Animated: over max(0.2, |change|) seconds. Values are not clamped.
    void setProgress(double progress, bool animated);

    // A copy of the image shown inside the ring (none when there is none).
    std::shared_ptr<gfx::Image> image() const;
    void setImage(const std::shared_ptr<gfx::Image>& image);

    double wellThickness() const { return wellThickness_; }
    void setWellThickness(double thickness);
    gfx::Color color() const { return color_; }
    void setColor(gfx::Color color);
    bool bIsUseDash() const { return bIsUseDash_; }
    // YES dashes the arc 15 on, 1 off; NO leaves the dash pattern as it is.
    void setBIsUseDash(bool useDash);

    // min(width - t, height - t) / 2 with t the well thickness.
    double radius() const;

    // Layers. The view draws a well (track) only when a caller puts a shape layer there.
    std::shared_ptr<WLMSpinnerLayer> imageLayer() const { return imageLayer_.lock(); }
    void setImageLayer(const std::shared_ptr<WLMSpinnerLayer>& l) { imageLayer_ = l; }
    std::shared_ptr<WLMSpinnerLayer> maskLayer() const { return maskLayer_.lock(); }
    void setMaskLayer(const std::shared_ptr<WLMSpinnerLayer>& l) { maskLayer_ = l; }
    std::shared_ptr<WLMSpinnerShapeLayer> wellLayer() const { return wellLayer_.lock(); }
    void setWellLayer(const std::shared_ptr<WLMSpinnerShapeLayer>& l) { wellLayer_ = l; }
    std::shared_ptr<WLMSpinnerShapeLayer> spinLayer() const { return spinLayer_.lock(); }
    void setSpinLayer(const std::shared_ptr<WLMSpinnerShapeLayer>& l) { spinLayer_ = l; }

    void layoutSubviews() override;
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    static const ui::PropertyTable& propertyTable();
    const ui::PropertyTable& properties() const override { return propertyTable(); }

  private:
    void commonInit();

    double progress_ = 0;
    double wellThickness_ = kDefaultWellThickness;
    gfx::Color color_;
    bool bIsUseDash_ = false;
    // The layer tree owns the layers; the references above do not.
    std::shared_ptr<WLMSpinnerLayer> ownedImageLayer_;
    std::shared_ptr<WLMSpinnerLayer> ownedMaskLayer_;
    std::shared_ptr<WLMSpinnerShapeLayer> ownedSpinLayer_;
    std::weak_ptr<WLMSpinnerLayer> imageLayer_;
    std::weak_ptr<WLMSpinnerLayer> maskLayer_;
    std::weak_ptr<WLMSpinnerShapeLayer> wellLayer_;
    std::weak_ptr<WLMSpinnerShapeLayer> spinLayer_;
};
