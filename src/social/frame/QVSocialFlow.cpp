/*
 * Opens the social screens over the key window's root screen and gets a user signed in before
 * those that need one. Control crosses asynchronous steps through one-shot blocks kept as members,
 * one each for silent sign-in, the sign-in screens and the feed. A show call for the feed,
 * profile, share screen or a link goes through afterLogin, which acts at once or parks the action
 * as the login completion. A screen meant to sit on top of the feed is left in feedCompletion_
 * first, and the feed's presentation callback then picks it up.
 */
#include "social/frame/QVSocialFlow.h"

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "qv/QVLocalization.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSFeed.h"
#include "social/core/QVSImage.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSSession.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSScreenMakers.h"
#include "social/frame/QVSocialCustomization.h"

namespace {

base::SharedSlot<QVSocialFlow>& flowSlot() {
    static base::SharedSlot<QVSocialFlow> slot;
    return slot;
}

bool isTablet() {
    return ui::Device::current().isPad();
}

// The id after a link prefix: every occurrence of the prefix removed; none when nothing is left.
std::optional<std::int64_t> linkId(const std::string& link, const char* prefix) {
    // "/photo/123" leaves "123" and gives 123. "/photo/" alone leaves nothing and gives no id, so
    // presentInspireLink has no target to open.
    std::string rest = base::text::replaceAll(link, prefix, "");
    if (rest.empty()) return std::nullopt;
    return base::text::intValue(rest);
}

// Shares the current user's display data as the last login.
void shareLastLogin() {
    auto session = QVSAppManager::manager()->session();
    if (!session) return;
    QVSUser user = QVSUser::currentUser();
    QVSUserInfo info;
    if (user) {
        info.name = user.name();
        info.photoUrl = user.pictureUrl();
    }
    session->saveUserLoginToSharedStore(info.userDictionary());
}

}  // namespace

std::shared_ptr<QVSocialFlow> QVSocialFlow::defaultFlow() {
    return flowSlot().get();
}

void QVSocialFlow::setDefaultFlow(std::shared_ptr<QVSocialFlow> flow) {
    flowSlot().set(std::move(flow));
}

QVSocialFlow::QVSocialFlow() {
    // The social store opens on its first use (QVSCoreData), not here.
    languageChanged_ = base::NotificationCenter::defaultCenter().addObserver(
        // The subscription is a member: it ends with the flow, so `this` is alive when called.
        DeviceLanguageChangedNotification,
        [this](const base::Notification& n) { deviceLanguageDidChanged(n); });
}

bool QVSocialFlow::isAuthorized() const {
    return QVSAppManager::manager()->isUserAuthorized();
}

void QVSocialFlow::autoLogin(const std::string& userUUID, int withLoginStrategy,
                             std::function<void()> completion) {
    BASE_DCHECK_MAIN_THREAD();
    // Kept as a member rather than captured, because a failed sign-in may hand it on to the
    // sign-in screens, while the other paths run it through finishAutoLogin.
    autoLoginCompletion_ = std::move(completion);
    socialAuthorizeWithUserUUID(
        userUUID, base::bindWeak(this, [withLoginStrategy](QVSocialFlow& self, bool ok) {
            if (!ok) {
                self.autoLoginFailed(withLoginStrategy);
                return;
            }
            // The fetch result is ignored: the session is already authorized, so a missing profile
            // does not hold back the caller's completion.
            fetchCurrentUserThenShare(
                base::bindWeak(&self, [](QVSocialFlow& me, bool) { me.finishAutoLogin(); }));
        }));
}

void QVSocialFlow::autoLoginFailed(int withLoginStrategy) {
    // Strategy 0 presents the screens, 1 does so only while loginScreenDisplayed is false, and 2
    // or another value goes straight to finishAutoLogin.
    bool present = withLoginStrategy == kLoginStrategyPresent ||
                   (withLoginStrategy == kLoginStrategyPresentFirstTime &&
                    !QVSLoginViewController::loginScreenDisplayed());
    if (!present) {
        finishAutoLogin();
        return;
    }
    // The auto-login completion becomes the login completion: it runs once the sign-in screens
    // are done with, signed in or skipped.
    base::postToMain(base::bindWeak(this, [](QVSocialFlow& self) {
        self.showSkip_ = true;
        auto completion = std::move(self.autoLoginCompletion_);
        self.autoLoginCompletion_ = nullptr;
        self.showSocialLoginViewControllerWithCompletion(std::move(completion));
    }));
}

void QVSocialFlow::finishAutoLogin() {
    // The member is emptied before the call because the block may start another autoLogin, whose
    // completion must not be wiped afterwards. The explicit null is needed since a moved-from
    // std::function is left in an unspecified state.
    auto completion = std::move(autoLoginCompletion_);
    autoLoginCompletion_ = nullptr;
    if (completion) completion();
}

void QVSocialFlow::socialAuthorizeWithUserUUID(const std::string& userUUID,
                                               std::function<void(bool)> completion) {
    auto manager = QVSAppManager::manager();
    std::string key = base::text::format(kSessionUserKeyFormat, userUUID);
    // An empty UUID discards the formatted key: the open session's own key is used, or the
    // manager's default when there is no session.
    if (userUUID.empty())
        key = manager->session() ? manager->session()->secureStoreKey()
                                 : std::string(QVSAppManager::kDefaultSecureStoreKey);
    manager->authorizeWithSecureStoreKey(
        key, [completion = std::move(completion)](const std::optional<base::Error>& error) {
            if (error)
                LOG_DEBUG("social: silent sign-in failed: {} {}", error->domain(), error->code());
            if (completion) completion(!error);
        });
}

void QVSocialFlow::showSocialLoginViewControllerWithCompletion(std::function<void()> completion) {
    BASE_DCHECK_MAIN_THREAD();
    if (isAuthorized()) {
        if (completion) completion();
        return;
    }
    // Stored before the checks below, so that the early exits can answer through
    // runLoginCompletion and the caller is not left waiting.
    loginCompletion_ = std::move(completion);
    auto root = rootController();
    if (!root) {
        // Nothing to present from: the sign-in is over before it began.
        LOG_WARNING("social: no root screen to present the sign-in from");
        runLoginCompletion();
        return;
    }
    auto screen = makeLoginController();
    if (!screen) {
        runLoginCompletion();
        return;
    }
    auto login = wrapForDevice(screen);
    // On a tablet the sign-in is a page sheet, as the social screens present their stacks.
    if (isTablet()) login->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    root->presentViewController(login, false);
}

std::shared_ptr<QVSLoginViewController> QVSocialFlow::makeLoginController() {
    auto makers = QVSScreenMakers::shared();
    std::shared_ptr<QVSLoginViewController> login;
    if (auto shared = QVSSession::userInfoFromSharedSecureStore()) {
        login = makers->makeLastUserLogin(QVSUserInfo::userInfoFromDictionary(*shared));
    } else {
        login = makers->makeLogin();
    }
    if (!login) return nullptr;
    // Passed as a weak pointer, which is empty unless a shared_ptr owns the flow; a flow built on
    // the stack would get no delegate calls.
    login->setDelegate(weak_from_this());
    auto localizer = QVSLocalizer::localizer();
    // The flag covers one sign-in: it is read, then cleared, so the screen after a "Skip" one says
    // "Close" unless the flag is set again.
    const char* key = showSkip_ ? kSkipTitleKey : kCloseTitleKey;
    showSkip_ = false;
    login->addLeftBarButtonWithTitle(localizer->localizedStringWithKey(key), kLoginCancelStyle);
    return login;
}

std::shared_ptr<ui::ViewController> QVSocialFlow::wrapForDevice(
    const std::shared_ptr<ui::ViewController>& screen) {
    // The caller gets the outermost controller, so a presentation style belongs on this result,
    // not on the screen passed in.
    auto stack = QVSNavigationController::create(screen);
    if (!isTablet()) return stack;
    return QVSContainerController::create(stack);
}

void QVSocialFlow::loginViewControllerDidFinish(const std::shared_ptr<QVSLoginViewController>&) {
    fetchCurrentUserThenShare(base::bindWeak(this, [](QVSocialFlow& self, bool ok) {
        // The sign-in itself succeeded: a failed profile fetch must not keep the sign-in
        // screens up with the caller waiting. The screens fetch the profile again later.
        if (!ok) LOG_WARNING("social: signed in, but the profile could not be read");
        // Passed as the dismissal's completion because the login completion may present from the
        // same root, as afterLogin does for the feed; the sign-in screens have to be gone by then.
        auto done = base::bindWeak(&self, &QVSocialFlow::runLoginCompletion);
        auto root = self.rootController();
        if (root && root->presentedViewController()) {
            root->dismissViewControllerAnimated(true, done);
        } else {
            done();
        }
    }));
}

void QVSocialFlow::fetchCurrentUserThenShare(std::function<void(bool ok)> done) {
    QVSUser::getCurrentUserInfoWithCompletion(
        [done = std::move(done)](const std::optional<base::Error>& error, const QVSUser&) {
            // Runs after a failed fetch too, with whatever current user is at hand, and before
            // `done`, so the login is shared by the time the caller continues.
            shareLastLogin();
            if (done) done(!error);
        });
}

void QVSocialFlow::afterLogin(std::function<void()> action) {
    if (isAuthorized()) {
        action();
        return;
    }
    showSocialLoginViewControllerWithCompletion(
        base::bindWeak(this, [action = std::move(action)](QVSocialFlow& self) {
            // The login completion also runs when the user skips, so the state is checked again;
            // after a skip the action is dropped.
            if (self.isAuthorized()) action();
        }));
}

void QVSocialFlow::showFeedViewController() {
    afterLogin(base::bindWeak(this, &QVSocialFlow::presentFeedViewController));
}

void QVSocialFlow::presentFeedViewController() {
    BASE_DCHECK_MAIN_THREAD();
    auto root = rootController();
    if (!root) return;
    auto feed = QVSScreenMakers::shared()->makeFeed();
    if (!feed) return;
    // The feed completion pushes or presents from the feed, so it waits until the feed's own
    // presentation has ended. It receives the feed itself, not the wrapper presented here.
    root->presentViewController(
        wrapForDevice(feed), true,
        base::bindWeak(this, [feed](QVSocialFlow& self) { self.runFeedCompletion(feed); }));
}

void QVSocialFlow::showProfileViewController() {
    afterLogin(base::bindWeak(this, &QVSocialFlow::presentProfileViewController));
}

void QVSocialFlow::presentProfileViewController() {
    auto profile = QVSScreenMakers::shared()->makeProfile(QVSUser::currentUser());
    if (!profile) return;
    if (isTablet()) {
        // Must be set before presentFeedViewController, which leads to its use. The capture keeps
        // the profile alive until then. A phone skips the feed and presents the profile in its own
        // stack.
        feedCompletion_ = [profile](const std::shared_ptr<QVSViewController>& feed) {
            feed->pushControllerModalOnPad(profile);
        };
        presentFeedViewController();
        return;
    }
    if (auto root = rootController())
        root->presentViewController(QVSNavigationController::create(profile), true);
}

void QVSocialFlow::processInspireLink(const std::string& link, const base::Value& parameters) {
    afterLogin(base::bindWeak(this, [link, parameters](QVSocialFlow& self) {
        self.presentInspireLink(link, parameters);
    }));
}

void QVSocialFlow::presentInspireLink(const std::string& link, const base::Value&) {
    // Stays null for an unknown prefix or a link with no id, in which case the feed opens with
    // nothing on top.
    std::shared_ptr<ui::ViewController> target;
    if (base::text::startsWith(link, kProfileLinkPrefix)) {
        if (auto id = linkId(link, kProfileLinkPrefix)) {
            target = QVSScreenMakers::shared()->makeProfile(QVSUser::userWithId(*id));
        }
    } else if (base::text::startsWith(link, kPhotoLinkPrefix)) {
        if (auto id = linkId(link, kPhotoLinkPrefix)) {
            // Held by shared_ptr so that the object the request was made on is still alive when
            // the callback builds the detail screen from it.
            auto photo = std::make_shared<QVSPhoto>(QVSPhoto::photoWithId(*id));
            // The photo opens whatever the request says: a failure leaves the stored photo.
            photo->getPhotoInfoWithCompletion(base::bindWeak(this, [photo](QVSocialFlow& self) {
                auto detail = QVSScreenMakers::shared()->makePhotoDetail({*photo}, 0);
                if (!detail) return;
                self.feedCompletion_ = [detail](const std::shared_ptr<QVSViewController>& feed) {
                    feed->pushControllerModalOnPad(detail);
                };
                self.presentFeedViewController();
            }));
            return;
        }
    }
    feedCompletion_ = [target](const std::shared_ptr<QVSViewController>& feed) {
        if (target) feed->pushControllerModalOnPad(target);
    };
    presentFeedViewController();
}

void QVSocialFlow::loadSmallImagesWithGender(int gender, int photosCount, ImageLoaded photoLoaded) {
    QVSFeed::loadFeedWithType(
        kRandomFeedType, gender, std::nullopt, photosCount,
        [gender, photosCount,
         photoLoaded = std::move(photoLoaded)](const std::optional<base::Error>& error) {
            if (error || !photoLoaded) return;
            // The loader's callback carries only an error, so the page is read back with the same
            // type, gender and count it was loaded with.
            QVSFeed page =
                QVSFeed::feedWithType(kRandomFeedType, gender, std::nullopt, photosCount);
            if (!page) return;
            auto photos = page.sortedPhotos();
            // Bounded by both the request and the result: with 9 asked for and 4 stored, the index
            // runs from 0 to 3.
            for (int i = 0; i < photosCount && i < int(photos.size()); ++i) {
                QVSImage thumb = QVSPhoto(photos[i]).thumbImage();
                // A skipped photo leaves a gap: the index passed on is the position in the sorted
                // page, not a count of images delivered.
                if (!thumb) continue;
                if (auto path = thumb.localImagePath()) {
                    photoLoaded(gfx::Image::fromFile(*path), i);
                    continue;
                }
                // The thumbnail and the block are captured by copy, since the loop may be long
                // over when the download ends. A failed download delivers nothing for its index.
                thumb.loadImageWithCompletion(
                    [thumb, i, photoLoaded](const std::optional<base::Error>& failed) {
                        if (failed) return;
                        if (auto path = thumb.localImagePath())
                            photoLoaded(gfx::Image::fromFile(*path), i);
                    });
            }
        });
}

void QVSocialFlow::showCaptureControllerFromController(
    const std::shared_ptr<ui::ViewController>& controller, gfx::Rect andRect,
    std::function<void(std::shared_ptr<gfx::Image>)> completion) {
    auto makers = QVSScreenMakers::shared();
    // Asks for a square photo, 612 by 612. The starter takes over the completion; when it returns
    // false, this method logs that and does not call the block itself.
    if (!makers->startCapture(controller, {kCaptureSide, kCaptureSide},
                              QVSocialCustomization::customization()->showBeforeAfter(), andRect,
                              std::move(completion)))
        LOG_WARNING("social: no photo capture installed");
}

void QVSocialFlow::showShareControllerWithImage(const std::shared_ptr<gfx::Image>& image) {
    afterLogin(base::bindWeak(
        this, [image](QVSocialFlow& self) { self.presentShareControllerWithImage(image); }));
}

void QVSocialFlow::presentShareControllerWithImage(const std::shared_ptr<gfx::Image>& image) {
    auto share = QVSScreenMakers::shared()->makeShare(image, 0, [] {});
    if (!share) return;
    feedCompletion_ = [share](const std::shared_ptr<QVSViewController>& feed) {
        if (isTablet()) {
            feed->pushControllerModalOnPad(share);
        } else {
            feed->presentViewController(share, true);
        }
    };
    // Goes through afterLogin again, so a direct call while signed out still asks for a sign-in
    // first, with the share block waiting in feedCompletion_.
    showFeedViewController();
}

std::shared_ptr<ui::ViewController> QVSocialFlow::rootController() const {
    // Looked up on each call, so a replaced window or root is picked up. The result is null
    // without a key window, and callers must check it.
    auto window = ui::Application::shared().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

void QVSocialFlow::runLoginCompletion() {
    // Emptied before the call, as in finishAutoLogin: the block may ask for another sign-in, which
    // fills the same slot.
    auto completion = std::move(loginCompletion_);
    loginCompletion_ = nullptr;
    if (completion) completion();
}

void QVSocialFlow::runFeedCompletion(const std::shared_ptr<QVSViewController>& feed) {
    // Cleared first, so a block that opens another feed can leave a new one for it, and a later
    // plain feed does not repeat this push.
    auto completion = std::move(feedCompletion_);
    feedCompletion_ = nullptr;
    if (completion) completion(feed);
}

void QVSocialFlow::deviceLanguageDidChanged(const base::Notification& notification) {
    const base::Value& language = notification.userInfo[kDeviceLanguageChangedLanguageKey];
    // A value that is not a string is ignored, and the localizer keeps the language it has.
    if (const auto* code = language.getString())
        QVSLocalizer::localizer()->reloadBundleWithLanguage(*code);
}
