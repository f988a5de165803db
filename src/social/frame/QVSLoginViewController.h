#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "social/frame/QVSViewController.h"

class QVSLoginViewController;

// Told by the sign-in screens that a sign-in or sign-up succeeded.
class QVSLoginViewControllerDelegate {
  public:
    virtual ~QVSLoginViewControllerDelegate() = default;
    virtual void loginViewControllerDidFinish(
        const std::shared_ptr<QVSLoginViewController>& controller) = 0;
};

// Base of the sign-in screens: the delegate told of a finished sign-in (handed on to every
// sign-in screen this one opens), the Facebook sign-in, the "Auth" event, the flag that a sign-in
// screen has been shown, and the left button the flow gives the first screen of a sign-in.
class QVSLoginViewController : public QVSViewController {
  public:
    // User defaults: YES once any sign-in screen has appeared on this installation.
    static constexpr const char* kLoginScreenDisplayedKey = "QVSLoginViewControllerDisplayed";
    static constexpr const char* kTitleKey = "_loc:ProfileLoginTitle";
    static constexpr const char* kAuthEvent = "Auth";
    static constexpr const char* kAuthFacebook = "facebook";
    static constexpr const char* kFBFailedTitleKey = "_loc:AlertMessageFBLoginFailed";
    static constexpr const char* kFBDisallowedMessageKey = "_loc:AlertMessageFBLoginDisallowed";
    // The account form that completes a Facebook sign-up.
    static constexpr int kFacebookFormMode = 1;

    QVSLoginViewController() = default;
    std::string className() const override { return "QVSLoginViewController"; }

    static bool loginScreenDisplayed();

    void setDelegate(std::weak_ptr<QVSLoginViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<QVSLoginViewControllerDelegate> delegate() const { return delegate_.lock(); }

    // The left bar button as the base screen makes it, remembered for the flow and "not you".
    using QVSViewController::addLeftBarButtonWithTitle;
    void addLeftBarButtonWithTitle(const std::string& title, const std::string& andStyle);
    const std::string& leftBarButtonTitle() const { return leftTitle_; }
    const std::string& leftBarButtonStyle() const { return leftStyle_; }
    // Dismisses the sign-in stack, animated; then the default flow's login completion runs once.
    void leftBarButtonTouched(const std::shared_ptr<ui::Control>& sender = nullptr) override;

    // Facebook, then the service with the Facebook token, then the account form in mode 1.
    void loginWithFacebook();
    // "Auth" with {"type": type} and the error (none on success) to the manager's tracker.
    virtual void trackAuthWithType(const std::string& type,
                                   const std::optional<base::Error>& error);

    // Tells the delegate that the user is signed in.
    void finishLogin();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

  protected:
    // Content hidden and loader on while a request runs; back again when it ends.
    void setWaiting(bool waiting);
    // An alert with one button (no delegate); texts are keys or plain, as given.
    static void showAlert(const std::string& title, const std::string& message,
                          const std::string& button);

  private:
    void facebookDidAuthorize(const std::optional<base::Error>& error);
    void serviceDidLogin(const std::optional<base::Error>& error);
    void currentUserDidLoad(const std::optional<base::Error>& error);

    std::weak_ptr<QVSLoginViewControllerDelegate> delegate_;
    std::string leftTitle_;
    std::string leftStyle_;
};
