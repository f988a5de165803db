/*
 * Redraws images into new bitmaps at scale 1, so the sizes asked for are counted in pixels
 * whatever the screen's scale; the source image is left as it was. A resize by content mode first
 * works out a size, then the orientation is turned into a transform, and one shared routine draws
 * the raw bitmap through it. Scaling with cropping takes a separate, shorter path that draws the
 * image directly. Results can be null when no bitmap could be made.
 */
#include "app/look/UIImageScaling.h"

#include <cmath>
#include <utility>

#include "platform/base/Log.h"
#include "platform/gfx/Image.h"

namespace {

using Orientation = gfx::Image::Orientation;

bool isTransposed(Orientation o) {
    return o == Orientation::Left || o == Orientation::Right || o == Orientation::LeftMirrored ||
           o == Orientation::RightMirrored;
}

}  // namespace

std::shared_ptr<gfx::Image> UIImageScaling::imageByScalingAndCroppingForSize(
    const gfx::Image& image, gfx::Size target) {
    const gfx::Size size = image.size();
    gfx::Size scaled = target;
    gfx::Point origin{0, 0};
    // An equal size needs no scaling, and an empty one would divide by zero; both draw straight
    // into the target rect.
    if (!(size == target) && size.width > 0 && size.height > 0) {
        const double widthFactor = target.width / size.width;
        const double heightFactor = target.height / size.height;
        // The larger factor covers the whole target and the overflow is cut evenly on both sides.
        // A 200x100 image for a 100x100 target has factors 0.5 and 1, so it stays 200x100 and
        // origin.x becomes (100 - 200) * 0.5 = -50.
        const double factor = widthFactor > heightFactor ? widthFactor : heightFactor;
        scaled = {size.width * factor, size.height * factor};
        if (widthFactor > heightFactor)
            origin.y = (target.height - scaled.height) * 0.5;
        else if (widthFactor < heightFactor)
            origin.x = (target.width - scaled.width) * 0.5;
    }
    gfx::Context ctx(target, 1, false);
    ctx.drawImage(image, gfx::Rect(origin, scaled));
    auto result = ctx.takeImage();
    if (!result) LOG_WARNING("could not scale image");
    return result;
}

std::shared_ptr<gfx::Image> UIImageScaling::resizedImage(const gfx::Image& image, gfx::Size newSize,
                                                         gfx::InterpolationQuality quality) {
    const bool transpose = isTransposed(image.orientation());
    return resizedImage(image, newSize, transformForOrientation(image, newSize), transpose,
                        quality);
}

base::Result<std::shared_ptr<gfx::Image>> UIImageScaling::resizedImageWithContentMode(
    const gfx::Image& image, ui::ContentMode mode, gfx::Size bounds,
    gfx::InterpolationQuality quality) {
    const gfx::Size size = image.size();
    // For a 200x100 image in 100x100 bounds the ratios are 0.5 and 1: fit gives 100x50, fill gives
    // 200x100. Fill is not cropped here, so its result may exceed the bounds.
    const double horizontal = bounds.width / size.width;
    const double vertical = bounds.height / size.height;
    double ratio = 0;
    switch (mode) {
        case ui::ContentMode::ScaleAspectFill:
            ratio = std::max(horizontal, vertical);
            break;
        case ui::ContentMode::ScaleAspectFit:
            ratio = std::min(horizontal, vertical);
            break;
        default: {
            const std::string reason =
                "Unsupported content mode: " + std::to_string(static_cast<int>(mode));
            LOG_ERROR("{}", reason);
            return base::Error::withDescription(kInvalidArgumentDomain, kUnsupportedContentMode,
                                                reason);
        }
    }
    return resizedImage(image, {size.width * ratio, size.height * ratio}, quality);
}

std::shared_ptr<gfx::Image> UIImageScaling::resizedImage(const gfx::Image& image, gfx::Size newSize,
                                                         const gfx::AffineTransform& transform,
                                                         bool transpose,
                                                         gfx::InterpolationQuality quality) {
    const gfx::Rect newRect = gfx::Rect({0, 0}, newSize).integral();
    // A bitmap stored on its side is drawn with its sides swapped, and the rotation then brings it
    // back: for a 100x200 result it is drawn into 200x100.
    const gfx::Rect transposedRect{0, 0, newRect.height(), newRect.width()};
    const gfx::Rect drawRect = transpose ? transposedRect : newRect;
    gfx::Context ctx(newRect.size, 1, false);
    if (!ctx.isValid()) return nullptr;
    // The transform is given in y-up coordinates with the bitmap drawn upright in them; our
    // context is y-down, so flip into y-up around the drawn rect and back around the bitmap.
    const auto flipRect = gfx::AffineTransform::makeScale(1, -1).concat(
        gfx::AffineTransform::makeTranslation(0, drawRect.height()));
    const auto flipContext = gfx::AffineTransform::makeScale(1, -1).concat(
        gfx::AffineTransform::makeTranslation(0, newRect.height()));
    // Order matters: flip the drawn rect, orient, then flip the bitmap. For an upright image the
    // transform is the identity and both heights are equal, so the two flips cancel out.
    ctx.concat(flipRect.concat(transform).concat(flipContext));
    ctx.setInterpolationQuality(quality);
    // The raw bitmap: the transform does the orienting.
    auto raw = image.withScale(image.scale(), Orientation::Up);
    ctx.drawImage(*raw, drawRect);
    return ctx.takeImage();
}

gfx::AffineTransform UIImageScaling::transformForOrientation(const gfx::Image& image,
                                                             gfx::Size newSize) {
    // Calls on t reach the points in reverse order, so the rotation comes first and the
    // translation moves the result back into view. For Left, the H by W rect turned by 90 degrees
    // spans x from -W to 0, and the shift by W returns it to 0..W.
    const double W = newSize.width, H = newSize.height;
    gfx::AffineTransform t = gfx::AffineTransform::identity();
    switch (image.orientation()) {
        case Orientation::Down:
        case Orientation::DownMirrored:
            t = t.translated(W, H).rotated(M_PI);
            break;
        case Orientation::Left:
        case Orientation::LeftMirrored:
            t = t.translated(W, 0).rotated(M_PI_2);
            break;
        case Orientation::Right:
        case Orientation::RightMirrored:
            t = t.translated(0, H).rotated(-M_PI_2);
            break;
        default:
            break;
    }
    // Added after the rotation, so the mirroring acts on the bitmap before it is turned.
    switch (image.orientation()) {
        case Orientation::UpMirrored:
        case Orientation::DownMirrored:
            t = t.translated(W, 0).scaled(-1, 1);
            break;
        case Orientation::LeftMirrored:
        case Orientation::RightMirrored:
            // Shifts by H, not W, because the sideways bitmap is H wide at this stage.
            t = t.translated(H, 0).scaled(-1, 1);
            break;
        default:
            break;
    }
    return t;
}

std::shared_ptr<gfx::Image> UIImageScaling::imageWithColor(gfx::Color color) {
    // One pixel at scale 1, unlike UIImageColor's images, which follow the screen.
    gfx::Context ctx({1, 1}, 1, false);
    ctx.setFillColor(color);
    ctx.fillRect({0, 0, 1, 1});
    return ctx.takeImage();
}

std::shared_ptr<gfx::Image> UIImageScaling::imageImmediateLoadWithContentsOfFile(
    const std::string& path) {
    auto image = gfx::Image::fromFileDecoded(path);
    if (!image) return nullptr;
    // Uses the pixel counts with scale 1 and orientation Up, so the stored pixels are copied one
    // to one, without resampling or turning.
    const gfx::Size pixels{double(image->pixelWidth()), double(image->pixelHeight())};
    gfx::Context ctx(pixels, 1, false);
    ctx.drawImage(*image->withScale(1, Orientation::Up), gfx::Rect({0, 0}, pixels));
    return ctx.takeImage();
}
