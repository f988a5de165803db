#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/Subscription.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "social/frame/QVSLoginViewController.h"

namespace base {
struct Notification;
}
namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}

// The host application's entry into the social library: whether a user is signed in, silent
// sign-in, the sign-in screens, the feed, the profile, sharing, capture and internal links.
// A `show...` operation signs the user in first when needed; the matching `present...` one only
// builds and presents its screen. The host installs its subclass with setDefaultFlow; every
// caller reaches the flow through defaultFlow, so overrides apply everywhere.
class QVSocialFlow : public QVSLoginViewControllerDelegate,
                     public std::enable_shared_from_this<QVSocialFlow> {
  public:
    // autoLogin strategies, for when the silent sign-in fails: present the sign-in screens;
    // present them only if no sign-in screen was ever displayed here; anything else: nothing.
    static constexpr int kLoginStrategyPresent = 0;
    static constexpr int kLoginStrategyPresentFirstTime = 1;
    static constexpr int kLoginStrategySilent = 2;
    // Secure-store key of a kept session, filled with the user UUID.
    static constexpr const char* kSessionUserKeyFormat = "QVSocialClientUser_%@";
    static constexpr const char* kPhotoLinkPrefix = "/photo/";
    static constexpr const char* kProfileLinkPrefix = "/profile/";
    static constexpr const char* kSkipTitleKey = "_loc:ButtonSkip";
    static constexpr const char* kCloseTitleKey = "_loc:ButtonClose";
    static constexpr const char* kLoginCancelStyle = "login-buttonCancel";
    // Side of a captured photo, in pixels.
    static constexpr double kCaptureSide = 612;
    // Feed type of the random photos.
    static constexpr int kRandomFeedType = 5;

    using FeedCompletion = std::function<void(const std::shared_ptr<QVSViewController>&)>;
    using ImageLoaded = std::function<void(std::shared_ptr<gfx::Image>, int)>;

    // Sets up the social data store and follows the device language.
    QVSocialFlow();
    ~QVSocialFlow() override = default;
    QVSocialFlow(const QVSocialFlow&) = delete;
    QVSocialFlow& operator=(const QVSocialFlow&) = delete;

    // The flow the social library uses, created on first use.
    static std::shared_ptr<QVSocialFlow> defaultFlow();
    // Replaces it (null: make a new one on next use).
    static void setDefaultFlow(std::shared_ptr<QVSocialFlow> flow);

    // One-shot blocks: each runs once and is cleared; setting one replaces the pending one.
    const FeedCompletion& feedCompletion() const { return feedCompletion_; }
    void setFeedCompletion(FeedCompletion completion) { feedCompletion_ = std::move(completion); }
    const std::function<void()>& loginCompletion() const { return loginCompletion_; }
    void setLoginCompletion(std::function<void()> completion) {
        loginCompletion_ = std::move(completion);
    }
    const std::function<void()>& autoLoginCompletion() const { return autoLoginCompletion_; }
    void setAutoLoginCompletion(std::function<void()> completion) {
        autoLoginCompletion_ = std::move(completion);
    }
    // Titles the next sign-in's left button "Skip" instead of "Close"; consumed by it.
    bool showSkip() const { return showSkip_; }
    void setShowSkip(bool on) { showSkip_ = on; }

    // YES when the social session holds a signed-in user.
    virtual bool isAuthorized() const;
    // Signs in silently with the session kept for the user UUID (empty: the current session's
    // key). Signed in: the user's info is fetched, the last login shared, then the completion
    // runs. Failed: per strategy, the completion becomes the sign-in's login completion or runs
    // at once.
    virtual void autoLogin(const std::string& userUUID, int withLoginStrategy,
                           std::function<void()> completion);
    // Authorizes with the kept session of the UUID; the block hears whether it worked.
    virtual void socialAuthorizeWithUserUUID(const std::string& userUUID,
                                             std::function<void(bool)> completion);
    // Signed in: runs the completion at once. Otherwise keeps it (replacing one still pending)
    // and presents the sign-in screens; it runs once they close, signed in or not: callers
    // check isAuthorized.
    virtual void showSocialLoginViewControllerWithCompletion(std::function<void()> completion);
    virtual void showFeedViewController();
    // Presents a new feed, then runs feedCompletion with it.
    virtual void presentFeedViewController();
    virtual void showProfileViewController();
    virtual void presentProfileViewController();
    // Opens "/photo/<id>" or "/profile/<id>" over a new feed, signing in first when needed.
    virtual void processInspireLink(const std::string& link, const base::Value& parameters);
    virtual void presentInspireLink(const std::string& link, const base::Value& parameters);
    // Thumbnails of the random feed, by index; out of order when some must be downloaded.
    virtual void loadSmallImagesWithGender(int gender, int photosCount, ImageLoaded photoLoaded);
    // Opens photo capture (the screen makers' capture starter) from a screen; the completion
    // receives the chosen image.
    virtual void showCaptureControllerFromController(
        const std::shared_ptr<ui::ViewController>& controller, gfx::Rect andRect,
        std::function<void(std::shared_ptr<gfx::Image>)> completion);
    virtual void showShareControllerWithImage(const std::shared_ptr<gfx::Image>& image);
    // The share-photo screen on top of the feed.
    virtual void presentShareControllerWithImage(const std::shared_ptr<gfx::Image>& image);
    // The key window's root screen; every presentation of the flow starts from it.
    virtual std::shared_ptr<ui::ViewController> rootController() const;

    // A sign-in screen reports a successful sign-in: the user's info is fetched, the sign-in
    // screens are dismissed, then the login completion runs.
    void loginViewControllerDidFinish(
        const std::shared_ptr<QVSLoginViewController>& controller) override;

    // Run and clear the one-shot blocks.
    void runLoginCompletion();
    void runFeedCompletion(const std::shared_ptr<QVSViewController>& feed);

  protected:
    // The sign-in screen the next presentation shows: the last user's when a last login is
    // shared, else the default one; with this flow as delegate and the left button set.
    std::shared_ptr<QVSLoginViewController> makeLoginController();
    // The stack a screen is presented in: a navigation stack, in a container on a tablet.
    static std::shared_ptr<ui::ViewController> wrapForDevice(
        const std::shared_ptr<ui::ViewController>& screen);
    // Runs `action` now when signed in, else after a sign-in that ends signed in.
    void afterLogin(std::function<void()> action);
    // Fetches the current user's info, shares the last login, then calls `done`.
    static void fetchCurrentUserThenShare(std::function<void(bool ok)> done);

  private:
    void autoLoginFailed(int withLoginStrategy);
    void finishAutoLogin();
    void deviceLanguageDidChanged(const base::Notification& notification);

    FeedCompletion feedCompletion_;
    std::function<void()> loginCompletion_;
    std::function<void()> autoLoginCompletion_;
    bool showSkip_ = false;
    base::Subscription languageChanged_;
};
