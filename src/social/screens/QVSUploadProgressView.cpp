/*
 * Draws progress as a styled image stretched over the left share of a white view. setProgress
 * stores the value and lays out directly; every layout works out the fill's frame again from that
 * value and the current bounds.
 */
#include "social/screens/QVSUploadProgressView.h"

#include "platform/ui/ImageView.h"
#include "social/frame/QVSStyleRenderer.h"

QVSUploadProgressView::QVSUploadProgressView(gfx::Rect frame)
    : ui::View(frame), barView_(QVSStyleRenderer::buildImageViewWithClass(kBarStyleClass)) {
    setBackgroundColor(gfx::Color::white());
    barView_->setContentMode(ui::ContentMode::ScaleToFill);
}

std::shared_ptr<QVSUploadProgressView> QVSUploadProgressView::create(gfx::Rect frame) {
    auto view = std::make_shared<QVSUploadProgressView>(frame);
    view->setProgress(0);
    return view;
}

void QVSUploadProgressView::setProgress(float progress) {
    progress_ = progress;
    layoutSubviews();
}

void QVSUploadProgressView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (!barView_) return;
    // Added on the first layout: a view has no owner to hang subviews from while it is made.
    if (barView_->superview().get() != this) addSubview(barView_);
    auto size = bounds().size;
    // At progress 0.25 a view 200 wide gets a fill 50 wide.
    barView_->setFrame({{0, 0}, {size.width * progress_, size.height}});
}
