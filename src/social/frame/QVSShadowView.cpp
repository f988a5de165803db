/*
 * Passes a tap to the weakly held delegate and reports it handled even when the delegate is gone.
 */
#include "social/frame/QVSShadowView.h"

QVSShadowView::QVSShadowView(gfx::Rect frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::rgba(0, 0, 0, 1));
}

void QVSShadowView::touchesBegan() {
    if (auto delegate = delegate_.lock()) delegate->didTouchShadowView();
}

bool QVSShadowView::handleTap(gfx::Point /*p*/) {
    touchesBegan();
    return true;
}
