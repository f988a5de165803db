/*
 * Lays out a row or column of equal image slots. Changing the count rebuilds the slots, while size
 * and direction changes only request a new layout pass. That pass computes each frame from the
 * current settings, so the setters can come in any order, but images go in after the count.
 */
#include "app/shell/PelmoSocialView.h"

#include <algorithm>

#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"

void PelmoSocialView::setPhotosCount(int count) {
    photosCount_ = std::max(0, count);
    // Slots leave the view tree before the list forgets them; otherwise the old image views would
    // stay on screen.
    for (const auto& slot : imageViews_) slot->removeFromSuperview();
    imageViews_.clear();
    for (int i = 0; i < photosCount_; ++i) {
        auto slot = std::make_shared<ui::ImageView>();
        slot->setContentMode(ui::ContentMode::ScaleAspectFit);
        imageViews_.push_back(slot);
        addSubview(slot);
    }
    setNeedsLayout();
}

void PelmoSocialView::setPhotoSize(gfx::Size size) {
    photoSize_ = size;
    setNeedsLayout();
}

void PelmoSocialView::setIsVertical(bool vertical) {
    isVertical_ = vertical;
    setNeedsLayout();
}

void PelmoSocialView::setIsInverted(bool inverted) {
    isInverted_ = inverted;
    setNeedsLayout();
}

void PelmoSocialView::setImage(const std::shared_ptr<gfx::Image>& image, int withIndex) {
    if (withIndex < 0 || withIndex >= photosCount_) return;
    imageViews_[std::size_t(withIndex)]->setImage(image);
}

void PelmoSocialView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double w = frame().size.width, h = frame().size.height;
    const double pw = photoSize_.width, ph = photoSize_.height;
    // The slack across the strip, halved, doubles as the gap along it: a row 50 high with 40 by 40
    // photos gets 5. On a phone, uninverted, the slots then start at x = 2, 48 and 94.
    const double gap = isVertical_ ? (w - pw) / 2 : (h - ph) / 2;
    const double spacing = ui::Device::current().isPad() ? 4 : 1;
    double x = 1, y = 0;
    for (const auto& slot : imageViews_) {
        if (!isInverted_)
            slot->setFrame({x + spacing, y, pw, ph});
        else if (isVertical_)
            slot->setFrame({x, h - y - ph, pw, ph});
        else
            slot->setFrame({w - x - pw, y, pw, ph});
        if (isVertical_)
            y += ph + gap + spacing;
        else
            x += pw + gap + spacing;
    }
}

// Any touch is the delegate's; none goes further.
bool PelmoSocialView::handleTap(gfx::Point) {
    if (auto d = delegate_.lock()) d->didTouchSocialView();
    return true;
}
