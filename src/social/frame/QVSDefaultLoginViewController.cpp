/*
 * Adds a register button to the login screen and opens the registration form from it. viewDidLoad
 * makes the button and places it, and both layout overrides place it again after the base class
 * has done its own layout, so one method decides its position.
 */
#include "social/frame/QVSDefaultLoginViewController.h"

#include <cmath>

#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "social/frame/QVSRegisterViewController.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/frame/QVSocialCustomization.h"

void QVSDefaultLoginViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSLoginViewController::viewDidLoad();
    registerButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kRegisterButtonClass);
    registerButton_->setTitle(localizedStringWithKey(kRegisterTitleKey), ui::ControlState::Normal);
    registerButton_->addTarget(
        shared_from_this(), base::bindWeak(this, &QVSDefaultLoginViewController::onRegisterButton),
        ui::ControlEvent::TouchUpInside);
    contentView()->addSubview(registerButton_);
    layoutRegisterButton();
}

void QVSDefaultLoginViewController::layoutPortrait() {
    QVSLoginViewController::layoutPortrait();
    layoutRegisterButton();
}

void QVSDefaultLoginViewController::layoutLandscape() {
    QVSLoginViewController::layoutLandscape();
    layoutRegisterButton();
}

void QVSDefaultLoginViewController::layoutRegisterButton() {
    // A layout pass that comes before viewDidLoad has made the button has nothing to place.
    if (!registerButton_) return;
    auto area = contentView()->bounds().size;
    auto frame = registerButton_->frame();
    // In an area 480 high, a button 44 high gets y = 480 - 44 - 60 = 376. The flexible top margin
    // then keeps the 60 below it as the height changes.
    frame.origin.y = area.height - frame.size.height - kBottomMargin;
    unsigned mask = ui::Autoresizing::FlexibleTopMargin;
    if (ui::Device::current().isPad()) {
        // Cut to whole points: 768 - 301 = 467, half of that is 233.5, so x is 233.
        frame.origin.x = std::trunc(std::trunc(area.width - frame.size.width) / 2);
        mask |= ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin;
    } else {
        frame.origin.x = kSideMargin;
        mask |= ui::Autoresizing::FlexibleRightMargin;
    }
    registerButton_->setFrame(frame);
    registerButton_->setAutoresizingMask(mask);
}

void QVSDefaultLoginViewController::onRegisterButton(const std::shared_ptr<ui::Control>&) {
    BASE_DCHECK_MAIN_THREAD();
    auto form = QVSocialCustomization::customization()->registerViewControllerWithMode(
        QVSRegisterViewController::kModeRegister);
    // The customization may supply no form; the tap then does nothing.
    if (!form) return;
    // Set before the push, so the form has its delegate by the time it shows.
    form->setDelegate(delegate());
    if (auto nav = navigationController()) nav->pushViewController(form, true);
}
