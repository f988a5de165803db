#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}

// What the host application calls in the social library: sign-in, links, capture and sharing.
// The application installs its own subclass with setDefaultFlow; tests install doubles the same
// way.
class QVSocialFlow : public std::enable_shared_from_this<QVSocialFlow> {
  public:
    // autoLogin strategies, for when the silent sign-in fails: present the login screen; present
    // it unless one already shows; anything else (the home screen passes 2) presents nothing.
    static constexpr int kLoginStrategyPresent = 0;
    static constexpr int kLoginStrategyPresentUnlessShowing = 1;
    static constexpr int kLoginStrategySilent = 2;
    // Secure-store key of a kept session, filled with the user key.
    static constexpr const char* kSessionUserKeyFormat = "QVSocialClientUser_%@";
    static constexpr const char* kPhotoLinkPrefix = "/photo/";
    static constexpr const char* kProfileLinkPrefix = "/profile/";

    // Sets up the social data store (once per process).
    QVSocialFlow();
    virtual ~QVSocialFlow() = default;
    QVSocialFlow(const QVSocialFlow&) = delete;
    QVSocialFlow& operator=(const QVSocialFlow&) = delete;

    // The flow the social library uses, created on first use.
    static std::shared_ptr<QVSocialFlow> defaultFlow();
    // Replaces it (null: make a new one on next use).
    static void setDefaultFlow(std::shared_ptr<QVSocialFlow> flow);

    // YES when the social session holds a signed-in user.
    virtual bool isAuthorized() const;
    // Signs in silently with the session kept under "QVSocialClientUser_<userKey>" (an empty key:
    // the current session's key). Signed in: the current user's info is fetched, then the
    // completion runs. Failed: strategy 0, and 1 unless a login screen already shows, hand the
    // completion to the login screen (it runs when that screen is done with); other strategies
    // run it at once. The completion runs at most once.
    virtual void autoLogin(const std::string& userKey, int withLoginStrategy,
                           std::function<void()> completion);
    // Signed in: runs the completion at once. Otherwise keeps it (replacing one still pending)
    // and presents the login screen; it runs when that screen is done with.
    virtual void showSocialLoginViewControllerWithCompletion(std::function<void()> completion);
    // Opens an internal social link ("/photo/<id>", "/profile/<id>"), after the login screen when
    // nobody is signed in.
    virtual void processInspireLink(const std::string& path, const base::Value& parameters);
    // Opens photo capture from a screen; the completion receives the chosen image.
    virtual void showCaptureControllerFromController(
        const std::shared_ptr<ui::ViewController>& controller, gfx::Rect andRect,
        std::function<void(std::shared_ptr<gfx::Image>)> completion);
    // Shows the share-photo screen for an image, after the login screen when nobody is signed in.
    virtual void showShareControllerWithImage(const std::shared_ptr<gfx::Image>& image);

    // The login screen reports a successful sign-in: it is dismissed, then the pending login
    // completion runs.
    virtual void loginViewControllerDidFinish(const std::shared_ptr<ui::ViewController>& login);
    // The login screen was closed by the user; the pending login completion runs.
    void loginViewControllerDidClose();
    // The key window's root screen; every presentation of the flow starts from it.
    virtual std::shared_ptr<ui::ViewController> rootController() const;

    // The login screen this flow shows, if any.
    std::shared_ptr<ui::ViewController> loginViewController() const { return login_.lock(); }
    // True while that login screen is presented.
    bool isLoginShowing() const;
    bool hasPendingLoginCompletion() const { return static_cast<bool>(loginCompletion_); }

    // What was asked of the flow whose screens are not built yet, oldest first.
    const std::vector<std::string>& openedLinks() const { return openedLinks_; }
    int captureRequests() const { return captureRequests_; }
    const std::vector<std::shared_ptr<gfx::Image>>& sharedImages() const { return sharedImages_; }

  protected:
    void setLoginCompletion(std::function<void()> completion) {
        loginCompletion_ = std::move(completion);
    }
    // Runs and clears the pending login completion.
    void runLoginCompletion();
    // Presents a new login screen from the root screen; false when there is none to present from.
    bool presentLoginScreen(bool animated);
    // Runs `action` now when signed in, else after a login that ends signed in.
    void afterLogin(std::function<void()> action);

  private:
    void autoLoginFailed(int withLoginStrategy, std::function<void()> completion);

    std::function<void()> loginCompletion_;
    std::weak_ptr<ui::ViewController> login_;
    std::vector<std::string> openedLinks_;
    int captureRequests_ = 0;
    std::vector<std::shared_ptr<gfx::Image>> sharedImages_;
};
