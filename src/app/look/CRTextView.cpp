#include "app/look/CRTextView.h"

#include "platform/ui/ViewRegistry.h"

CRTextView::CRTextView() {
    setEditable(false);
}

CRTextView::CRTextView(gfx::Rect frame) : ui::TextView(frame) {
    setEditable(false);
}

void CRTextView::registerClass() {
    ui::ViewRegistry::registerClass<CRTextView>("CRTextView");
}

bool CRTextView::canPerformAction(std::string_view /*action*/) const {
    // The edit actions are refused, and the base text view has no others to offer.
    return false;
}

bool CRTextView::handleTap(gfx::Point /*p*/) {
    return false;
}
