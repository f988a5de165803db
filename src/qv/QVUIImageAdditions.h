#pragma once

#include <functional>
#include <memory>

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

namespace gfx {
class Image;
}
namespace svc {
class PhotoLibrary;
}

// Photos for display and upload: resizing to fill and rounding at the screen's scale, and the
// library asset and camera picture processed to a size, upright (gfx::processCGImage).
class QVUIImageAdditions {
  public:
    using Completion = std::function<void(std::shared_ptr<gfx::Image>)>;

    // The image filling the target (points, at the screen's scale); none when a side is 0.
    static std::shared_ptr<gfx::Image> resizeToSize(const gfx::Image& image, gfx::Size size);
    static std::shared_ptr<gfx::Image> roundedImage(const gfx::Image& image);

    // The asset at the URL cropped (null rectangle: all), scaled to fill and upright; none when
    // the asset is missing or the library fails. No library given: a new handle.
    static void processImageWithURL(const std::string& url, gfx::Rect cropRect,
                                    gfx::Size scaledSize,
                                    std::shared_ptr<svc::PhotoLibrary> library,
                                    Completion completion);
    static void processImageWithURL(const std::string& url, gfx::Rect cropRect,
                                    gfx::Size scaledSize, Completion completion) {
        processImageWithURL(url, cropRect, scaledSize, nullptr, std::move(completion));
    }
    // A camera picture scaled and upright; with `saveToLibrary`, first saved with its metadata
    // (a failed save completes once with none) and then read back from the library.
    static void processWithScaledSize(const gfx::Image& image, gfx::Size scaledSize,
                                      const base::Value& metadata, bool saveToLibrary,
                                      Completion completion,
                                      std::shared_ptr<svc::PhotoLibrary> library = nullptr);
};
