#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace gfx {
class Image;
}

namespace ui {

// Shows an image placed by the content mode (scale to fill by default).
class ImageView : public View {
  public:
    ImageView();
    explicit ImageView(gfx::Rect frame);
    explicit ImageView(std::shared_ptr<gfx::Image> image);
    std::string className() const override { return "ImageView"; }

    const std::shared_ptr<gfx::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<gfx::Image> image) { image_ = std::move(image); }
    const std::shared_ptr<gfx::Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<gfx::Image> image) {
        highlightedImage_ = std::move(image);
    }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }
    std::shared_ptr<gfx::Image> currentImage() const;

    // Where the image is drawn in the bounds for the content mode.
    gfx::Rect imageRect() const;

    gfx::Size sizeThatFits(gfx::Size size) const override;
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  private:
    std::shared_ptr<gfx::Image> image_;
    std::shared_ptr<gfx::Image> highlightedImage_;
    bool highlighted_ = false;
};

// The rectangle an image of `size` takes in `bounds` under a content mode.
gfx::Rect placeContent(const gfx::Rect& bounds, gfx::Size size, ContentMode mode);

}  // namespace ui
