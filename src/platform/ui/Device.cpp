/*
 * Holds the shared description of the device and derives layout names from it. The constructor and
 * setScale() both hand the scale to gfx::Image, so setPhone() and setPad() finish through
 * setScale() to keep images in step with the screen.
 */
#include "platform/ui/Device.h"

#include <cmath>

#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/gfx/Image.h"

namespace ui {

Device::Device() {
    gfx::Image::setPreferredScale(scale_);
}

Device& Device::current() {
    static base::SharedSlot<Device> slot([] { return std::shared_ptr<Device>(new Device()); });
    return *slot.get();
}

double Device::systemVersionNumber() const {
    return base::text::doubleValue(systemVersion_);
}

void Device::setPhone(double screenHeight, double scale) {
    idiom_ = DeviceIdiom::Phone;
    screen_ = {320, screenHeight};
    model_ = "iPhone";
    setScale(scale);
}

void Device::setPad(double scale) {
    idiom_ = DeviceIdiom::Pad;
    screen_ = {768, 1024};
    model_ = "iPad";
    setScale(scale);
}

void Device::setScreenSize(gfx::Size size) {
    screen_ = size;
}

void Device::setScale(double scale) {
    // Zero, negative, infinite and NaN scales all become 1.
    scale_ = scale > 0 && std::isfinite(scale) ? scale : 1;
    gfx::Image::setPreferredScale(scale_);
}

bool Device::isTallPhone() const {
    // Half a point of tolerance avoids an exact comparison of doubles.
    return isPhone() && std::fabs(screen_.height - 568) < 0.5;
}

std::string Device::layoutName(const std::string& base, TabletLayout tablet) const {
    // A phone ignores `tablet`: "Main" becomes "Main_5" at 568 points and "Main_4" at other
    // heights.
    if (isPhone()) return base + (isTallPhone() ? "_5" : "_4");
    switch (tablet) {
        case TabletLayout::Own:
            return base;
        case TabletLayout::Tall:
            return base + "_5";
        case TabletLayout::Short:
            return base + "_4";
    }
    return base;
}

std::string Device::deviceVariantName(const std::string& base) const {
    return base + (isPad() ? "_iPad" : "_iPhone");
}

}  // namespace ui
