/*
 * Shows an address field and a send button, and turns a tap into a password reset request.
 * viewDidLoad builds the views and layoutViews places them again on each layout hook. A tap hides
 * the form behind the loader until resetDidEnd brings it back; success then shows an alert and
 * pops the screen, while an error leaves the form and its address in place.
 */
#include "social/screens/QVSResetPasswordViewController.h"

#include <algorithm>

#include "platform/base/Format.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSLoaderView.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/screens/QVSLoginLayout.h"

void QVSResetPasswordViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSViewController::viewDidLoad();
    setTitle(localizedStringWithKey("_loc:ProfileResetPassword"));
    emailField_ =
        qvslogin::styledField(kEmailFieldClass, localizedStringWithKey("_loc:ProfileEmail"));
    // Copied once: a later setEmail does not reach the field, and the request reads the field, not
    // email_.
    emailField_->setText(email_);
    emailField_->setOutletName("emailField");
    emailField_->setKeyboardType(ui::KeyboardType::EmailAddress);
    emailField_->setAutocorrectionType(ui::TextAutocorrectionType::No);
    emailField_->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    contentView()->addSubview(emailField_);
    fieldsDelimiter_ = qvslogin::fieldHairline();
    contentView()->addSubview(fieldsDelimiter_);
    resetButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kResetButtonClass);
    resetButton_->setTitle(localizedStringWithKey("_loc:ButtonSend"), ui::ControlState::Normal);
    // Bound weakly because the screen owns the button; a strong capture would make a cycle.
    resetButton_->addTarget(
        shared_from_this(),
        base::bindWeak(this, &QVSResetPasswordViewController::onResetPasswordButton),
        ui::ControlEvent::TouchUpInside);
    contentView()->addSubview(resetButton_);
    layoutViews();
}

void QVSResetPasswordViewController::layoutPortrait() {
    QVSViewController::layoutPortrait();
    layoutViews();
}

void QVSResetPasswordViewController::layoutLandscape() {
    QVSViewController::layoutLandscape();
    layoutViews();
}

void QVSResetPasswordViewController::viewWillLayoutSubviews() {
    QVSViewController::viewWillLayoutSubviews();
    layoutViews();
}

void QVSResetPasswordViewController::layoutViews() {
    // emailField_ is null until viewDidLoad creates it, so a layout hook that runs earlier does
    // nothing.
    if (!emailField_) return;
    auto area = contentView()->bounds().size;
    // On a tablet area 1024 points high the formula gives (1024 - 480) * 0.5 - 85 = 187; at 600 it
    // gives -25, which would start the field above the area's edge.
    bool pad = ui::Device::current().isPad();
    // As on the e-mail form: a sheet too short for the tablet's top takes the phone's.
    qvslogin::placeCentred(
        *emailField_, area.width,
        pad ? std::max(qvslogin::kTop, (area.height - 480) * 0.5 - 85) : qvslogin::kTop);
    // The order matters: the hairline is placed from the field's frame and the button from the
    // hairline's.
    qvslogin::placeHairlineUnder(*fieldsDelimiter_, *emailField_);
    qvslogin::placeCentred(*resetButton_, area.width,
                           fieldsDelimiter_->frame().maxY() + (pad ? 30 : 15));
}

void QVSResetPasswordViewController::onResetPasswordButton(const std::shared_ptr<ui::Control>&) {
    BASE_DCHECK_MAIN_THREAD();
    // Taken now so that the success message names the address actually sent.
    std::string sent = emailField_->text();
    contentView()->setHidden(true);
    if (loader()) loader()->startAnimating();
    // The strong capture keeps the screen alive until the request ends, even if it has left the
    // navigation stack.
    auto self = std::static_pointer_cast<QVSResetPasswordViewController>(shared_from_this());
    QVSUser::resetUserPasswordWithEmail(
        sent,
        [self, sent](const std::optional<base::Error>& error) { self->resetDidEnd(sent, error); });
}

void QVSResetPasswordViewController::resetDidEnd(const std::string& sentEmail,
                                                 const std::optional<base::Error>& error) {
    if (loader()) loader()->stopAnimating();
    contentView()->setHidden(false);
    if (error) {
        QVSAppManager::manager()->proccessNetworkError(*error, true);
    } else {
        std::string message = base::text::format(
            localizedStringWithKey("_loc:AlertMessagePasswordReseted"), sentEmail);
        std::make_shared<ui::AlertView>(localizedStringWithKey("_loc:AlertTitleSuccess"), message,
                                        nullptr, localizedStringWithKey("_loc:ButtonOK"),
                                        std::vector<std::string>{})
            ->show();
        // Without a navigation controller the alert is shown and the screen stays.
        if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
    }
    // Both outcomes are tracked; a null error marks success, and the pointer refers to the
    // caller's optional.
    if (auto tracker = QVSAppManager::manager()->tracker())
        tracker->track(kResetEvent, base::Value(), error ? &*error : nullptr);
}
