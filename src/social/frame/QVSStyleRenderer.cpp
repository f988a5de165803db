/*
 * Builds buttons, labels, image views and plain views that already carry a style class. Each
 * builder creates its view and hands it to styled(), so the styling steps are the same for all
 * four.
 */
#include "social/frame/QVSStyleRenderer.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stylesheet.h"

namespace {

// Records the class on the view and applies its rules at once, then returns the same pointer with
// its concrete type, so builders need no cast.
template <class V>
std::shared_ptr<V> styled(std::shared_ptr<V> view, const std::string& styleClass) {
    view->setStyleClass(styleClass);
    ui::Stylesheet::shared().apply(*view, styleClass);
    return view;
}

}  // namespace

std::shared_ptr<ui::Button> QVSStyleRenderer::buildCustomButtonWithClass(
    const std::string& styleClass) {
    return styled(ui::Button::create(ui::Button::Type::Custom), styleClass);
}

std::shared_ptr<ui::Label> QVSStyleRenderer::buildLabelWithClass(const std::string& styleClass) {
    return styled(std::make_shared<ui::Label>(), styleClass);
}

std::shared_ptr<ui::ImageView> QVSStyleRenderer::buildImageViewWithClass(
    const std::string& styleClass) {
    return styled(std::make_shared<ui::ImageView>(), styleClass);
}

std::shared_ptr<ui::View> QVSStyleRenderer::buildViewWithClass(const std::string& styleClass) {
    return styled(std::make_shared<ui::View>(), styleClass);
}
