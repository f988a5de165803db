/*
 * Draws one image, placed in the view's bounds according to the content mode. currentImage() picks
 * between the normal and the highlighted image, and sizing, drawing and the state description all
 * use its choice. imageRect() turns that choice into a rectangle through placeContent(), which is
 * a free function and needs no view.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

ImageView::ImageView() {
    setUserInteractionEnabled(false);
}
ImageView::ImageView(gfx::Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}
ImageView::ImageView(std::shared_ptr<gfx::Image> image) : image_(std::move(image)) {
    setUserInteractionEnabled(false);
    // The view takes the image's size, at the origin; without an image the frame is left alone.
    if (image_) setFrame({{0, 0}, image_->size()});
}

std::shared_ptr<gfx::Image> ImageView::currentImage() const {
    // A highlighted view without a highlighted image falls back to the normal one.
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

gfx::Rect placeContent(const gfx::Rect& b, gfx::Size s, ContentMode mode) {
    // An empty size would divide by zero below, so it takes the whole bounds.
    if (s.width <= 0 || s.height <= 0) return b;
    switch (mode) {
        case ContentMode::ScaleToFill:
        case ContentMode::Redraw:
            return b;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            double sx = b.width() / s.width, sy = b.height() / s.height;
            // For a 100x50 image in 200x200 the ratios are 2 and 4. Fit takes 2 and gives 200x100
            // at y 50; fill takes 4 and gives 400x200 at x -100, overflowing both sides.
            double k = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            double w = s.width * k, h = s.height * k;
            return {b.midX() - w / 2, b.midY() - h / 2, w, h};
        }
        default:
            break;
    }
    // The remaining modes keep the image's own size. It starts centred, and the switch moves just
    // the axes the mode pins, so Top changes y and leaves x centred.
    double x = b.midX() - s.width / 2, y = b.midY() - s.height / 2;
    switch (mode) {
        case ContentMode::Top:
            y = b.y();
            break;
        case ContentMode::Bottom:
            y = b.maxY() - s.height;
            break;
        case ContentMode::Left:
            x = b.x();
            break;
        case ContentMode::Right:
            x = b.maxX() - s.width;
            break;
        case ContentMode::TopLeft:
            x = b.x();
            y = b.y();
            break;
        case ContentMode::TopRight:
            x = b.maxX() - s.width;
            y = b.y();
            break;
        case ContentMode::BottomLeft:
            x = b.x();
            y = b.maxY() - s.height;
            break;
        case ContentMode::BottomRight:
            x = b.maxX() - s.width;
            y = b.maxY() - s.height;
            break;
        default:
            break;
    }
    return {x, y, s.width, s.height};
}

gfx::Rect ImageView::imageRect() const {
    auto image = currentImage();
    if (!image) return {};
    // An image with cap insets is stretched over the whole bounds, whatever the content mode.
    if (image->hasCapInsets()) return bounds();
    return placeContent(bounds(), image->size(), contentMode());
}

gfx::Size ImageView::sizeThatFits(gfx::Size) const {
    auto image = currentImage();
    return image ? image->size() : gfx::Size{};
}

void ImageView::drawContent(gfx::Context& ctx) const {
    auto image = currentImage();
    if (!image) return;
    ctx.drawImage(*image, imageRect());
}

void ImageView::describeState(std::vector<std::string>& parts) const {
    auto image = currentImage();
    if (!image) return;
    parts.push_back("image=" + (image->name().empty() ? std::string("(unnamed)") : image->name()));
}

const PropertyTable& ImageView::propertyTable() {
    static const PropertyTable table =
        PropertyTableBuilder<ImageView>(View::propertyTable())
            .image("image", &ImageView::setImage)
            .image("highlightedImage", &ImageView::setHighlightedImage)
            .boolean("highlighted", &ImageView::setHighlighted)
            .build();
    return table;
}

}  // namespace ui
