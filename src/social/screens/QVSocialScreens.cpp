/*
 * Fills the shared QVSScreenMakers with functions that build the social screens, so code that
 * holds the makers can open a screen without including its class. Most of them create the screen,
 * hand it its data and return it without presenting it, which is left to the caller. The capture
 * entry is different: it starts the capture itself and returns nothing.
 */
#include "social/screens/QVSocialScreens.h"

#include "social/frame/QVSScreenMakers.h"
#include "social/screens/QVSAddFriendsViewController.h"
#include "social/screens/QVSCaptureController.h"
#include "social/screens/QVSCommentsViewController.h"
#include "social/screens/QVSDefaultLoginViewController.h"
#include "social/screens/QVSFeedViewController.h"
#include "social/screens/QVSFollowersViewController.h"
#include "social/screens/QVSFollowingViewController.h"
#include "social/screens/QVSLastUserLoginViewController.h"
#include "social/screens/QVSLikesViewController.h"
#include "social/screens/QVSNotificationsViewController.h"
#include "social/screens/QVSPhotoDetailViewController.h"
#include "social/screens/QVSRegisterViewController.h"
#include "social/screens/QVSSharePhotoViewController.h"
#include "social/screens/QVSUploadProgressView.h"
#include "social/screens/QVSUserViewController.h"

// Assignment replaces what a maker held before, so a second call ends with the same set. The
// lambdas capture nothing and can therefore be kept and called long after this function returns.
// Nothing is built here; a screen comes into being when its maker is called.
void QVSocialScreens::registerMakers() {
    auto makers = QVSScreenMakers::shared();
    makers->loginMaker = [] { return std::make_shared<QVSDefaultLoginViewController>(); };
    makers->lastUserLoginMaker = [](const QVSUserInfo& info) {
        auto login = std::make_shared<QVSLastUserLoginViewController>();
        login->setUserInfo(info);
        return login;
    };
    makers->registerMaker = [](int mode) {
        return std::make_shared<QVSRegisterViewController>(mode);
    };
    // The value returned by captureImageFromController is dropped on purpose, so the caller learns
    // the outcome through the completion alone. That is why the completion is moved on to the
    // controller and not wrapped.
    makers->captureStarter = [](const std::shared_ptr<ui::ViewController>& from, gfx::Size size,
                                bool beforeAfterEnabled, gfx::Rect fromRect,
                                QVSScreenMakers::CaptureCompletion completion) {
        (void)QVSCaptureController::captureImageFromController(from, size, beforeAfterEnabled,
                                                               fromRect, std::move(completion));
    };
    makers->commentsMaker = [](const QVSPhoto& photo) {
        auto comments = std::make_shared<QVSCommentsViewController>();
        comments->setPhoto(photo);
        return comments;
    };
    // setUser() only stores the person, and the profile reads it when its view loads and at each
    // appearance. It must therefore be set before the screen is handed out to be shown.
    makers->profileMaker = [](const QVSUser& user) {
        auto profile = std::make_shared<QVSUserViewController>();
        profile->setUser(user);
        return profile;
    };
    // This screen comes from the class's own factory function and not from make_shared. The photos
    // and the current index are passed in one call, so neither is set without the other.
    makers->photoDetailMaker = [](const std::vector<QVSPhoto>& photos, int currentIndex) {
        auto detail = QVSPhotoDetailViewController::photoController();
        detail->setPhotos(photos, currentIndex);
        return detail;
    };
    makers->followersMaker = [](const QVSUser& user) {
        auto list = std::make_shared<QVSFollowersViewController>();
        list->setUser(user);
        return list;
    };
    makers->followingMaker = [](const QVSUser& user) {
        auto list = std::make_shared<QVSFollowingViewController>();
        list->setUser(user);
        return list;
    };
    makers->likersMaker = [](const QVSPhoto& photo) {
        auto list = std::make_shared<QVSLikesViewController>();
        list->setPhoto(photo);
        return list;
    };
    makers->findFriendsMaker = [] { return std::make_shared<QVSAddFriendsViewController>(); };
    makers->notificationsMaker = [](const std::shared_ptr<QVSNotificationsDelegate>& delegate) {
        auto screen = std::make_shared<QVSNotificationsViewController>();
        screen->setDelegate(delegate);
        return screen;
    };
    makers->feedMaker = [] { return std::make_shared<QVSFeedViewController>(); };
    // The image goes in through the constructor, while the value and the completion are set
    // afterwards, before the caller gets the screen. Image and completion are moved, as the lambda
    // owns its copies and has no further use for them.
    makers->shareMaker = [](std::shared_ptr<gfx::Image> image, int gaValue,
                            std::function<void()> onCompletion) {
        auto share = std::make_shared<QVSSharePhotoViewController>(std::move(image));
        share->setGAValue(gaValue);
        share->setOnCompletion(std::move(onCompletion));
        return share;
    };
    makers->uploadProgressViewMaker = [] { return QVSUploadProgressView::create(); };
}
