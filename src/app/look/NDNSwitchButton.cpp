/*
 * Keeps a flag and draws it with two parts: the button's own image as the track, and a separate
 * image view as the knob, which can then slide. Touches and setON both change the flag first and
 * then refresh track and knob from it, so the drawing follows the flag; only the touch path also
 * tells the delegate.
 */
#include "app/look/NDNSwitchButton.h"

#include "app/look/UIImageDesignImage.h"
#include "platform/base/Log.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PropertyTable.h"
#include "platform/ui/ViewRegistry.h"

namespace {
std::shared_ptr<gfx::Image> deviceImage(const std::string& name) {
    auto image = ui::Device::current().isPad() ? UIImageDesignImage::iPadImageNamed(name)
                                               : UIImageDesignImage::iPhoneImageNamed(name);
    // A missing image is logged and returned as null, which leaves the caller to cope.
    if (!image) LOG_WARNING("switch button: no image '{}' for this device", name);
    return image;
}
}  // namespace

NDNSwitchButton::NDNSwitchButton() {
    setUp();
}

NDNSwitchButton::NDNSwitchButton(gfx::Rect frame) : ui::Button(frame) {
    setUp();
}

void NDNSwitchButton::registerClass() {
    ui::ViewRegistry::registerClass<NDNSwitchButton>("NDNSwitchButton");
}

void NDNSwitchButton::setUp() {
    isON_ = false;
    imgON_ = deviceImage("switch_ON");
    imgOFF_ = deviceImage("switch_OFF");
    auto knob = deviceImage("switch_ON_check");
    knobImageView_ = std::make_shared<ui::ImageView>(knob);
    // The knob takes its image's own size, or zero size when there is no image.
    knobImageView_->setFrame({{0, 0}, knob ? knob->size() : gfx::Size{}});
    // The knob is part of the button: touches on it reach the button.
    knobImageView_->setUserInteractionEnabled(false);
    addSubview(knobImageView_);
}

void NDNSwitchButton::showTrack() {
    setImage(isON_ ? imgON_ : imgOFF_, ui::ControlState::Normal);
}

void NDNSwitchButton::setON(bool on) {
    isON_ = on;
    showTrack();
    animateKnobImage();
}

void NDNSwitchButton::touchesBegan() {
    // The delegate may drop the last outside reference to the switch, and the knob is still to be
    // moved after that call.
    auto keep = shared_from_this();
    isON_ = !isON_;
    showTrack();
    // Told after the flag and track have changed but before the knob moves. If the delegate sets
    // the switch back with setON, the slide below reads the flag again and goes to the right end.
    if (delegate_) delegate_->switchDidChanged(isON_);
    animateKnobImage();
}

void NDNSwitchButton::animateKnobImage() {
    auto knob = knobImageView_;
    if (!knob) return;
    gfx::Rect f = knob->frame();
    // A switch 80 wide with a knob 30 wide puts it at x = 50 when on and at 0 when off; y and size
    // stay as they were.
    f.origin.x = isON_ ? frame().width() - f.width() : 0;
    ui::View::animate(kKnobAnimationDuration, [knob, f] { knob->setFrame(f); });
}

bool NDNSwitchButton::handleTap(gfx::Point) {
    if (!isEnabled()) return true;  // a disabled control swallows the touch
    touchesBegan();
    return true;
}

void NDNSwitchButton::describeState(std::vector<std::string>& parts) const {
    parts.push_back(isON_ ? "on" : "off");
    // The switch's own word comes first, ahead of what the base button adds.
    ui::Button::describeState(parts);
}

const ui::PropertyTable& NDNSwitchButton::propertyTable() {
    static const ui::PropertyTable table =
        ui::PropertyTableBuilder<NDNSwitchButton>(ui::Button::propertyTable())
            .boolean("isON", &NDNSwitchButton::setON)
            .build();
    return table;
}
