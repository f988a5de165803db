/*
 * Builds a button with a centred image and a number label stacked over it, both stretching with
 * its bounds, and refits its width each time a number is set.
 */
#include "qv/QVBadgeView.h"

#include <algorithm>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<QVBadgeView> QVBadgeView::create() {
    auto badge = std::make_shared<QVBadgeView>();
    constexpr unsigned kFlexible =
        ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight;
    badge->imageView_ = std::make_shared<ui::ImageView>(badge->bounds());
    badge->imageView_->setAutoresizingMask(kFlexible);
    badge->imageView_->setContentMode(ui::ContentMode::Center);
    badge->addSubview(badge->imageView_);
    badge->valueLabel_ = std::make_shared<ui::Label>(badge->bounds());
    badge->valueLabel_->setAutoresizingMask(kFlexible);
    badge->valueLabel_->setBackgroundColor(gfx::Color::clear());
    badge->valueLabel_->setTextAlignment(gfx::TextAlignment::Center);
    badge->addSubview(badge->valueLabel_);
    return badge;
}

void QVBadgeView::setValue(int value) {
    value_ = value;
    valueLabel_->setText(std::to_string(value));
    gfx::Point centre = center();
    gfx::Rect f = frame();
    // The wider of text and image wins: text 9 wide over an image 20 wide gives 20, and without an
    // image the text alone decides.
    double width = gfx::measure(valueLabel_->text(), valueLabel_->font()).width;
    if (auto image = imageView_->image()) width = std::max(width, image->size().width);
    setFrame({f.x(), f.y(), width, f.height()});
    // The new frame keeps the old left edge, so restoring the saved centre spreads the change
    // evenly to both sides.
    setCenter(centre);
}
