/*
 * Puts a spinner view over the key window and keeps it in one process-wide slot, which show fills,
 * dismiss empties and the two queries read.
 */
#include "platform/svc/StatusHUD.h"

#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Color.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace svc {

namespace {

std::shared_ptr<ui::View>& current() {
    static base::SharedSlot<std::shared_ptr<ui::View>> slot;
    return *slot.get();
}

}  // namespace

// With no key window the call returns before dismiss, so a HUD already up stays. Otherwise the old
// one is taken down first: storing the new view overwrites the pointer through which dismiss
// removes the old one from its window.
void StatusHUD::show(MaskType mask) {
    BASE_DCHECK_MAIN_THREAD();
    auto window = ui::Application::shared().keyWindow();
    if (!window) return;
    dismiss();
    auto hud = std::make_shared<ui::View>(window->bounds());
    hud->setOutletName("statusHUD");
    hud->setAccessibilityLabel("status HUD");
    // None and Clear both take the clear branch.
    if (mask == MaskType::Black)
        hud->setBackgroundColor(gfx::Color::black().withAlpha(kBlackMaskAlpha));
    else
        hud->setBackgroundColor(gfx::Color::clear());
    auto spinner = std::make_shared<ui::ActivityIndicatorView>();
    spinner->setCenter({window->bounds().midX(), window->bounds().midY()});
    spinner->startAnimating();
    hud->addSubview(spinner);
    window->addSubview(hud);
    current() = hud;
}

void StatusHUD::dismiss() {
    auto& hud = current();
    if (!hud) return;
    hud->removeFromSuperview();
    hud.reset();
}

bool StatusHUD::isVisible() {
    return current() != nullptr;
}

std::shared_ptr<ui::View> StatusHUD::hudView() {
    return current();
}

}  // namespace svc
