#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
}

// Told of every flip a touch makes. The switch owns its delegate.
class NDNSwitchButtonDelegate {
  public:
    virtual ~NDNSwitchButtonDelegate() = default;
    virtual void switchDidChanged(bool isON) = 0;
};

// An on/off switch drawn from device images: a track ("switch_ON" / "switch_OFF") and a knob
// ("switch_ON_check") that slides to the right end when on, to the left end when off. A touch
// flips it at once and tells the delegate; setON sets it from code and tells nobody.
class NDNSwitchButton : public ui::Button {
  public:
    static constexpr double kKnobAnimationDuration = 0.2;

    // As a layout file makes it.
    NDNSwitchButton();
    explicit NDNSwitchButton(gfx::Rect frame);
    std::string className() const override { return "NDNSwitchButton"; }
    static void registerClass();

    bool isON() const { return isON_; }
    // Only stores the flag: no images, no knob movement.
    void setIsON(bool on) { isON_ = on; }
    // Stores the state, shows the matching track and slides the knob; the delegate is not told.
    void setON(bool on);

    const std::shared_ptr<NDNSwitchButtonDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<NDNSwitchButtonDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<gfx::Image>& imgON() const { return imgON_; }
    void setImgON(std::shared_ptr<gfx::Image> image) { imgON_ = std::move(image); }
    const std::shared_ptr<gfx::Image>& imgOFF() const { return imgOFF_; }
    void setImgOFF(std::shared_ptr<gfx::Image> image) { imgOFF_ = std::move(image); }
    const std::shared_ptr<ui::ImageView>& knobImageView() const { return knobImageView_; }
    void setKnobImageView(std::shared_ptr<ui::ImageView> v) { knobImageView_ = std::move(v); }

    // Slides the knob to the end that matches isON over 0.2 s.
    void animateKnobImage();
    // A finger down: flips, shows the track, tells the delegate, slides the knob. The touch
    // goes no further (no control events).
    void touchesBegan();

    bool handleTap(gfx::Point p) override;
    void describeState(std::vector<std::string>& parts) const override;
    static const ui::PropertyTable& propertyTable();
    const ui::PropertyTable& properties() const override { return propertyTable(); }

  private:
    void setUp();
    void showTrack();

    bool isON_ = false;
    std::shared_ptr<NDNSwitchButtonDelegate> delegate_;
    std::shared_ptr<gfx::Image> imgON_;
    std::shared_ptr<gfx::Image> imgOFF_;
    std::shared_ptr<ui::ImageView> knobImageView_;
};
