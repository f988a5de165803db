#pragma once

#include <memory>
#include <string>

namespace gfx {
class Image;
}

// Device artwork of the package: "iPhone_<name>.png" and "iPad_<name>.png". None when absent;
// there is no fallback to the other device's image.
class UIImageDesignImage {
  public:
    static std::shared_ptr<gfx::Image> iPhoneImageNamed(const std::string& name);
    static std::shared_ptr<gfx::Image> iPadImageNamed(const std::string& name);
    // The tablet image on a tablet, the phone image on every other device.
    static std::shared_ptr<gfx::Image> pngImageNamed(const std::string& name);
};
