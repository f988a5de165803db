/*
 * Declares a control with a value, its two bounds and optional images for thumb and track. Code
 * sets the value silently through setValue, while slideTo and taps act as the user and can send an
 * event.
 */
#pragma once

#include <memory>

#include "platform/ui/Control.h"

namespace gfx {
class Image;
}

namespace ui {

// A value between a minimum and a maximum chosen along a track.
class Slider : public Control {
  public:
    Slider();
    explicit Slider(gfx::Rect frame);
    std::string className() const override { return "Slider"; }

    double value() const { return value_; }
    void setValue(double v, bool animated = false);
    double minimumValue() const { return min_; }
    // Either bound may push the other along, and the value is clamped again afterwards, so reading
    // all three back after a change can give new numbers.
    void setMinimumValue(double v);
    double maximumValue() const { return max_; }
    void setMaximumValue(double v);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool c) { continuous_ = c; }
    void setThumbImage(std::shared_ptr<gfx::Image> image) { thumb_ = std::move(image); }
    void setMinimumTrackImage(std::shared_ptr<gfx::Image> image) { minTrack_ = std::move(image); }
    void setMaximumTrackImage(std::shared_ptr<gfx::Image> image) { maxTrack_ = std::move(image); }

    // A person dragging the thumb to a value: sends ValueChanged.
    void slideTo(double v);

    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  protected:
    // Places the value straight at the tapped point by way of slideTo, so a disabled slider
    // ignores it.
    void tapped(gfx::Point p) override;

  private:
    // Kept between min_ and max_ by the setters.
    double value_ = 0;
    double min_ = 0;
    double max_ = 1;
    bool continuous_ = true;
    // Each may be null, and drawContent then paints a plain shape for that part alone.
    std::shared_ptr<gfx::Image> thumb_, minTrack_, maxTrack_;
};

}  // namespace ui
