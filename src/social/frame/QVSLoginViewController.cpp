/*
 * Runs the Facebook sign-in as a chain of completions, each started by the one before.
 * loginWithFacebook hides the content behind the loader, facebookDidAuthorize passes the token to
 * the app manager, serviceDidLogin asks for the current user, and currentUserDidLoad shares the
 * login and pushes the form. Waiting ends in facebookDidAuthorize when there is no token,
 * otherwise in serviceDidLogin, so a new early exit in either must end it too.
 */
#include "social/frame/QVSLoginViewController.h"

#include "platform/base/ThreadCheck.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/svc/FacebookSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "qv/QVFacebook.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSSession.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSLoaderView.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/frame/QVSocialFlow.h"

bool QVSLoginViewController::loginScreenDisplayed() {
    // False until the screen has appeared once, as viewWillAppear sets the key.
    return base::UserDefaults::standard()->boolForKey(kLoginScreenDisplayedKey).value_or(false);
}

void QVSLoginViewController::addLeftBarButtonWithTitle(const std::string& title,
                                                       const std::string& andStyle) {
    leftTitle_ = title;
    leftStyle_ = andStyle;
    QVSViewController::addLeftBarButtonWithTitle(title, andStyle);
}

void QVSLoginViewController::leftBarButtonTouched(const std::shared_ptr<ui::Control>&) {
    // Looks the flow up when it runs, not when the button is tapped, and does nothing if there is
    // none.
    auto after = [] {
        if (auto flow = QVSocialFlow::defaultFlow()) flow->runLoginCompletion();
    };
    // With nothing to dismiss, the completion runs at once; otherwise it waits for the dismissal
    // to finish.
    if (!presentingViewController()) {
        after();
        return;
    }
    dismissViewControllerAnimated(true, after);
}

void QVSLoginViewController::finishLogin() {
    if (auto delegate = delegate_.lock())
        delegate->loginViewControllerDidFinish(base::sharedFrom(this));
}

void QVSLoginViewController::viewDidLoad() {
    QVSViewController::viewDidLoad();
    setTitle(localizedStringWithKey(kTitleKey));
}

void QVSLoginViewController::viewWillAppear(bool animated) {
    QVSViewController::viewWillAppear(animated);
    auto defaults = base::UserDefaults::standard();
    (void)defaults->set(kLoginScreenDisplayedKey, base::Value(true));
    defaults->synchronizeSoon();
}

void QVSLoginViewController::setWaiting(bool waiting) {
    // Content and loader are checked separately, so either may be absent and the other still
    // follows the waiting state.
    if (contentView()) contentView()->setHidden(waiting);
    if (!loader()) return;
    if (waiting)
        loader()->startAnimating();
    else
        loader()->stopAnimating();
}

void QVSLoginViewController::showAlert(const std::string& title, const std::string& message,
                                       const std::string& button) {
    std::make_shared<ui::AlertView>(title, message, nullptr, button, std::vector<std::string>{})
        ->show();
}

void QVSLoginViewController::trackAuthWithType(const std::string& type,
                                               const std::optional<base::Error>& error) {
    auto tracker = QVSAppManager::manager()->tracker();
    if (!tracker) return;
    // The tracker gets a pointer to the caller's error, or null when the sign-in succeeded.
    tracker->track(kAuthEvent, base::Value(base::Dictionary{{"type", type}}),
                   error ? &*error : nullptr);
}

void QVSLoginViewController::loginWithFacebook() {
    BASE_DCHECK_MAIN_THREAD();
    setWaiting(true);
    // The completions keep the screen until they have run.
    auto self = std::static_pointer_cast<QVSLoginViewController>(shared_from_this());
    QVFacebook::defaultFacebook()->authorizeAndAllowUI(
        true,
        [self](const std::optional<base::Error>& error) { self->facebookDidAuthorize(error); });
}

namespace {

// True only when domain, code and reason all match. The code alone also covers a plain cancel, and
// an error without a reason counts as not disallowed.
bool isSystemLoginDisallowed(const base::Error& error) {
    using svc::FacebookSession;
    if (error.domain() != FacebookSession::kErrorDomain ||
        error.code() != FacebookSession::kErrorLoginFailedOrCancelled)
        return false;
    const base::Value* reason = error.userInfo().find(FacebookSession::kErrorLoginFailedReasonKey);
    return reason && reason->stringValue() ==
                         FacebookSession::kErrorLoginFailedReasonSystemDisallowedWithoutError;
}

}  // namespace

void QVSLoginViewController::facebookDidAuthorize(const std::optional<base::Error>& error) {
    auto session = svc::FacebookSession::activeSession();
    std::string token = session ? session->accessToken() : std::string();
    // The token decides, not the error: with a token the sign-in goes on even if an error came
    // too. Waiting stays on here, since serviceDidLogin ends it.
    if (!token.empty()) {
        auto self = std::static_pointer_cast<QVSLoginViewController>(shared_from_this());
        QVSAppManager::manager()->authorizeUserWithFacebookAccessToken(
            token, [self](const std::optional<base::Error>& e) { self->serviceDidLogin(e); });
        return;
    }
    // Other failures, a cancel among them, bring the content back without an alert.
    if (error && isSystemLoginDisallowed(*error))
        showAlert(localizedStringWithKey(kFBFailedTitleKey),
                  localizedStringWithKey(kFBDisallowedMessageKey), "OK");
    setWaiting(false);
}

// Reports both outcomes to the tracker. Waiting ends as soon as the service has answered, without
// holding on for the user's details requested here, so the content can be visible again before
// currentUserDidLoad runs.
void QVSLoginViewController::serviceDidLogin(const std::optional<base::Error>& error) {
    if (error) {
        QVSAppManager::manager()->proccessNetworkError(*error, true);
    } else {
        auto self = std::static_pointer_cast<QVSLoginViewController>(shared_from_this());
        QVSUser::getCurrentUserInfoWithCompletion(
            [self](const std::optional<base::Error>& e, const QVSUser&) {
                self->currentUserDidLoad(e);
            });
    }
    trackAuthWithType(kAuthFacebook, error);
    setWaiting(false);
}

void QVSLoginViewController::currentUserDidLoad(const std::optional<base::Error>& error) {
    // Without the user's details nothing is shared and no form is pushed; the screen stays as it
    // is.
    if (error) {
        QVSAppManager::manager()->proccessNetworkError(*error, true);
        return;
    }
    // Every sign-in shares its user; a Facebook session holds no password, so this removes a
    // last login another account left.
    if (auto session = QVSAppManager::manager()->session())
        session->saveUserLoginToSharedStore(
            QVSUserInfo::userInfoFromUser(QVSUser::currentUser()).userDictionary());
    auto form =
        QVSocialCustomization::customization()->registerViewControllerWithMode(kFacebookFormMode);
    auto nav = navigationController();
    // The login has been shared by now, so a missing form or navigation controller only skips the
    // next screen.
    if (!form || !nav) return;
    // The form reports to this screen's delegate, so whoever started the login also hears from the
    // form.
    form->setDelegate(delegate_);
    nav->pushViewController(form, true);
}
