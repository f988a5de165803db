/*
 * Stacks a picture and a caption around the middle of the view; create must be used, since
 * layoutSubviews relies on the children that build makes.
 */
#include "social/screens/QVSNoPhotosView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stylesheet.h"
#include "social/core/QVSLocalizer.h"
#include "social/frame/QVSStyleRenderer.h"

std::shared_ptr<QVSNoPhotosView> QVSNoPhotosView::create() {
    auto view = std::make_shared<QVSNoPhotosView>();
    view->build();
    return view;
}

void QVSNoPhotosView::build() {
    setStyleClass(kStyleClass);
    ui::Stylesheet::shared().apply(*this, kStyleClass);
    label_ = QVSStyleRenderer::buildLabelWithClass(kLabelClass);
    label_->setText(QVSLocalizer::localizer()->localizedStringWithKey(kTextKey));
    addSubview(label_);
    image_ = QVSStyleRenderer::buildImageViewWithClass(kImageClass);
    addSubview(image_);
}

void QVSNoPhotosView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect b = bounds();
    // In a view 400 high with a picture 100 high, the picture's centre is at 176, its bottom at
    // 226 and the caption's top at 250.
    image_->setCenter({b.midX(), b.midY() - 24});
    label_->setFrame({0, image_->frame().maxY() + 24, b.width(), label_->frame().height()});
}
