#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {
class Image;
}

// Picks the tablet's or the phone's images ("iPad" or "iphone_images" folder of the package)
// with their double-resolution variants.
class CBTrackerUtils {
  public:
    static constexpr const char* kTabletImageFolder = "iPad";
    static constexpr const char* kPhoneImageFolder = "iphone_images";

    // The device this runs as: a phone at scale 2 unless set. (Stands in until the ui
    // library's device description answers it.)
    static void setDevice(bool isPad, double scale);
    static bool isIPad();
    static double screenScale();

    // On a scale-2 screen, "<folder>/<name>@2x.<ext>" when that file exists; else the path.
    static std::string initWithContentsOfResolutionIndependentFile(const std::string& path);
    // The file behind getPNGImage / getJPGImage; none when the package has none.
    static std::optional<std::string> pngImagePath(std::string_view name);
    static std::optional<std::string> jpgImagePath(std::string_view name);
    static std::shared_ptr<gfx::Image> getPNGImage(std::string_view name);
    static std::shared_ptr<gfx::Image> getJPGImage(std::string_view name);
};
