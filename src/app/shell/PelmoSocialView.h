#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
}

class PelmoSocialViewDelegate {
  public:
    virtual ~PelmoSocialViewDelegate() = default;
    virtual void didTouchSocialView() = 0;
};

// A fixed number of equal photo slots in a row or a column, optionally laid from the far end;
// any touch on it goes to its delegate. Its owner hands it the images.
class PelmoSocialView : public ui::View {
  public:
    explicit PelmoSocialView(gfx::Rect frame) : ui::View(frame) {}
    std::string className() const override { return "PelmoSocialView"; }

    std::shared_ptr<PelmoSocialViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PelmoSocialViewDelegate>& d) { delegate_ = d; }

    int photosCount() const { return photosCount_; }
    // New empty slots (the images shown before go); a count below 0 counts as 0.
    void setPhotosCount(int count);
    gfx::Size photoSize() const { return photoSize_; }
    void setPhotoSize(gfx::Size size);
    bool isVertical() const { return isVertical_; }
    void setIsVertical(bool vertical);
    bool isInverted() const { return isInverted_; }
    void setIsInverted(bool inverted);
    // Ignored for an index outside the slots.
    void setImage(const std::shared_ptr<gfx::Image>& image, int withIndex);
    const std::vector<std::shared_ptr<ui::ImageView>>& imageViews() const { return imageViews_; }

    void layoutSubviews() override;
    bool handleTap(gfx::Point p) override;

  private:
    std::weak_ptr<PelmoSocialViewDelegate> delegate_;
    int photosCount_ = 0;
    gfx::Size photoSize_;
    bool isVertical_ = false;
    bool isInverted_ = false;
    std::vector<std::shared_ptr<ui::ImageView>> imageViews_;
};
