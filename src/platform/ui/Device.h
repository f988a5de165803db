#pragma once

#include <string>

#include "platform/gfx/Geometry.h"

namespace ui {

enum class DeviceIdiom { Phone, Pad };

// The device the application runs on: idiom, screen size in points, scale and system version.
// Settable, so that tests and runs can be any of the supported devices.
class Device {
  public:
    // Posted (object none) when the device has turned, after the screens have.
    static constexpr const char* kOrientationDidChangeNotification =
        "UIDeviceOrientationDidChangeNotification";

    static Device& current();

    DeviceIdiom userInterfaceIdiom() const { return idiom_; }
    bool isPad() const { return idiom_ == DeviceIdiom::Pad; }
    bool isPhone() const { return idiom_ == DeviceIdiom::Phone; }
    gfx::Size screenSize() const { return screen_; }
    gfx::Rect screenBounds() const { return {{0, 0}, screen_}; }
    double scale() const { return scale_; }
    const std::string& systemVersion() const { return systemVersion_; }
    // The leading number of the version ("7.1.2" -> 7.1).
    double systemVersionNumber() const;
    const std::string& model() const { return model_; }
    const std::string& name() const { return name_; }

    // Phones: 320x480 or 320x568; the tablet: 768x1024.
    void setPhone(double screenHeight = 568, double scale = 2);
    void setPad(double scale = 1);
    void setScreenSize(gfx::Size size);
    void setScale(double scale);
    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }
    void setIdiom(DeviceIdiom idiom) { idiom_ = idiom; }

    // A phone screen 568 points tall.
    bool isTallPhone() const;

    // What a layout name takes on a device that is not a phone. Screens shared by both devices
    // keep the name there (the tablet's file has the bare name, or the tablet class passes its
    // own "_iPad" name); a phone class made elsewhere takes its tall or short file.
    enum class TabletLayout { Own, Tall, Short };
    // The layout file of a screen on this device: the base name followed by "_5" on a phone
    // 568 points tall and by "_4" on other phones; on a tablet as `tablet` says.
    std::string layoutName(const std::string& base, TabletLayout tablet = TabletLayout::Own) const;
    // "_iPhone" or "_iPad" after the name.
    std::string deviceVariantName(const std::string& base) const;

  private:
    Device();
    DeviceIdiom idiom_ = DeviceIdiom::Phone;
    gfx::Size screen_{320, 568};
    double scale_ = 2;
    std::string systemVersion_ = "7.1";
    std::string model_ = "iPhone";
    std::string name_ = "Corvana Phone";
};

}  // namespace ui
