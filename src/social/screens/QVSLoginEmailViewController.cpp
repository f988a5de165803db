/*
 * Builds the e-mail sign-in form in code, stacks its views by hand, and passes a checked address
 * and password to the app manager. The views are made once in viewDidLoad, and each layout
 * callback then places them again through layoutViews. A login attempt runs from onLoginButton
 * through the manager to loginDidEnd, which closes the waiting state that the button opened.
 */
#include "social/screens/QVSLoginEmailViewController.h"

#include <algorithm>

#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "social/core/QVSAppManager.h"
#include "social/frame/QVSStyleRenderer.h"
#include "social/screens/QVSLoginLayout.h"
#include "social/screens/QVSResetPasswordViewController.h"

void QVSLoginEmailViewController::viewDidLoad() {
    BASE_DCHECK_MAIN_THREAD();
    QVSLoginViewController::viewDidLoad();
    auto self = std::static_pointer_cast<QVSLoginEmailViewController>(shared_from_this());
    emailField_ =
        qvslogin::styledField(kEmailFieldClass, localizedStringWithKey("_loc:ProfileEmail"));
    emailField_->setKeyboardType(ui::KeyboardType::EmailAddress);
    emailField_->setAutocorrectionType(ui::TextAutocorrectionType::No);
    emailField_->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    // An address given to setEmail before the view loaded is kept in presetEmail_ and enters the
    // field here; it is empty if none was given.
    emailField_->setText(presetEmail_);
    emailField_->setOutletName("emailField");
    emailField_->setDelegate(self);
    contentView()->addSubview(emailField_);
    fieldsDelimiter_ = qvslogin::fieldHairline();
    contentView()->addSubview(fieldsDelimiter_);
    passwordField_ =
        qvslogin::styledField(kPasswordFieldClass, localizedStringWithKey("_loc:ProfilePassword"));
    passwordField_->setSecureTextEntry(true);
    passwordField_->setAutocorrectionType(ui::TextAutocorrectionType::No);
    passwordField_->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    passwordField_->setOutletName("passwordField");
    passwordField_->setDelegate(self);
    contentView()->addSubview(passwordField_);
    loginButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kLoginButtonClass);
    loginButton_->setTitle(localizedStringWithKey("_loc:ButtonLogin"), ui::ControlState::Normal);
    loginButton_->setOutletName("loginButton");
    // The button holds the screen weakly, so the screen and its own subview don't keep each other
    // alive.
    loginButton_->addTarget(self, base::bindWeak(this, &QVSLoginEmailViewController::onLoginButton),
                            ui::ControlEvent::TouchUpInside);
    contentView()->addSubview(loginButton_);
    resetPasswordButton_ = QVSStyleRenderer::buildCustomButtonWithClass(kResetButtonClass);
    resetPasswordButton_->setTitle(localizedStringWithKey("_loc:ProfileForgotPassword"),
                                   ui::ControlState::Normal);
    resetPasswordButton_->addTarget(
        self, base::bindWeak(this, &QVSLoginEmailViewController::onResetPaswordButton),
        ui::ControlEvent::TouchUpInside);
    contentView()->addSubview(resetPasswordButton_);
    layoutViews();
}

void QVSLoginEmailViewController::setEmail(const std::string& email) {
    presetEmail_ = email;
    // Before viewDidLoad there is no field yet, so the address is only remembered.
    if (emailField_) emailField_->setText(email);
}

void QVSLoginEmailViewController::layoutPortrait() {
    QVSLoginViewController::layoutPortrait();
    layoutViews();
}

void QVSLoginEmailViewController::layoutLandscape() {
    QVSLoginViewController::layoutLandscape();
    layoutViews();
}

void QVSLoginEmailViewController::viewWillLayoutSubviews() {
    QVSLoginViewController::viewWillLayoutSubviews();
    layoutViews();
}

void QVSLoginEmailViewController::layoutViews() {
    // A layout callback can come before viewDidLoad has made the views; it then does nothing, and
    // viewDidLoad ends with a layout of its own.
    if (!emailField_) return;
    using qvslogin::placeCentred;
    auto area = contentView()->bounds().size;
    // On a tablet 1024 high the top is 544 / 2 - 85 = 187. At 620 the sum gives 70 - 85 = -15, so
    // the maximum falls back to kTop, 15.
    bool pad = ui::Device::current().isPad();
    // The tablet's top suits a full screen; a sheet is too short for it and takes the phone's.
    double top = pad ? std::max(qvslogin::kTop, std::trunc(std::trunc(area.height - 480) / 2) - 85)
                     : qvslogin::kTop;
    // Placing goes from top to bottom, since each view reads the frame of the one above it. The
    // fields and the login button keep their own size and only move; the hairline and the reset
    // button get a whole new frame.
    placeCentred(*emailField_, area.width, top);
    qvslogin::placeHairlineUnder(*fieldsDelimiter_, *emailField_);
    placeCentred(*passwordField_, area.width, fieldsDelimiter_->frame().maxY());
    placeCentred(*loginButton_, area.width, passwordField_->frame().maxY() + (pad ? 30 : 15));
    resetPasswordButton_->setFrame(
        {{15, loginButton_->frame().maxY() + 35}, {area.width - 30, 45}});
}

void QVSLoginEmailViewController::onResetPaswordButton(const std::shared_ptr<ui::Control>&) {
    auto reset = std::make_shared<QVSResetPasswordViewController>();
    // Takes the text now in the field, not presetEmail_, so that edits made by the user carry
    // over.
    reset->setEmail(emailField_->text());
    if (auto nav = navigationController()) nav->pushViewController(reset, true);
}

void QVSLoginEmailViewController::onLoginButton(const std::shared_ptr<ui::Control>&) {
    BASE_DCHECK_MAIN_THREAD();
    onTap();
    std::string email = emailField_->text();
    std::string password = passwordField_->text();
    // The address is tested only for being empty; its form is not checked here.
    if (email.empty()) {
        showAlert(localizedStringWithKey("_loc:AlertTitleError"),
                  localizedStringWithKey("_loc:AlertMessageIncorrectEmail"), "OK");
        return;
    }
    // Five plain letters are refused and six go on. The count is in UTF-16 units, so a character
    // outside the basic plane, such as most emoji, counts as two.
    if (base::text::utf16Length(password) < kMinimumPasswordLength) {
        showAlert(localizedStringWithKey("_loc:AlertTitleError"),
                  localizedStringWithKey("_loc:AlertMessagePasswordTooShort"), "OK");
        return;
    }
    // Waiting starts only after both checks, because their early returns never reach loginDidEnd,
    // which ends it.
    setWaiting(true);
    // Unlike the button's weak binding, this callback owns the screen, so the result is still
    // handled and tracked if the screen is closed before the answer comes.
    auto self = std::static_pointer_cast<QVSLoginEmailViewController>(shared_from_this());
    QVSAppManager::manager()->authorizeUserWithEmail(
        email, password,
        [self](const std::optional<base::Error>& error) { self->loginDidEnd(error); });
}

// Success and failure share the ending: both are tracked, with an empty error meaning success, and
// both end the waiting state.
void QVSLoginEmailViewController::loginDidEnd(const std::optional<base::Error>& error) {
    if (error) {
        QVSAppManager::manager()->proccessNetworkError(*error, true);
    } else {
        finishLogin();
    }
    trackAuthWithType(kAuthEmail, error);
    setWaiting(false);
}
