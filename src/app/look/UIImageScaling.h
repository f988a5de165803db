#pragma once

#include <memory>
#include <string>

#include "platform/base/Error.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/UiTypes.h"

namespace gfx {
class Image;
}

// Scaling, cropping and resizing of images; every operation returns a new image at scale 1
// with its orientation applied (the bitmap is upright).
class UIImageScaling {
  public:
    static constexpr const char* kInvalidArgumentDomain = "NSInvalidArgumentException";
    static constexpr std::int64_t kUnsupportedContentMode = 1;

    // Scaled to fill the target and cropped to it, centred. None (logged) when nothing came out.
    static std::shared_ptr<gfx::Image> imageByScalingAndCroppingForSize(const gfx::Image& image,
                                                                        gfx::Size target);
    static std::shared_ptr<gfx::Image> resizedImage(const gfx::Image& image, gfx::Size newSize,
                                                    gfx::InterpolationQuality quality);
    // Aspect-fit or aspect-fill into the bounds; other modes are an invalid-argument error.
    static base::Result<std::shared_ptr<gfx::Image>> resizedImageWithContentMode(
        const gfx::Image& image, ui::ContentMode mode, gfx::Size bounds,
        gfx::InterpolationQuality quality);
    // The drawing step: the bitmap drawn under `transform` (y-up, as the transform is given) into
    // the new rect, or into the swapped rect when `transpose`.
    static std::shared_ptr<gfx::Image> resizedImage(const gfx::Image& image, gfx::Size newSize,
                                                    const gfx::AffineTransform& transform,
                                                    bool transpose,
                                                    gfx::InterpolationQuality quality);
    // What turns the bitmap upright in a bitmap of the new size (y-up coordinates).
    static gfx::AffineTransform transformForOrientation(const gfx::Image& image, gfx::Size newSize);
    // A 1 x 1-pixel image of the colour.
    static std::shared_ptr<gfx::Image> imageWithColor(gfx::Color color);
    // The file decoded now, redrawn upright at scale 1; none when it cannot be loaded.
    static std::shared_ptr<gfx::Image> imageImmediateLoadWithContentsOfFile(
        const std::string& path);
};
