#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace gfx {
class Image;
}
namespace ui {
class ViewController;
}
class QVSAddPhotoPopover;
class QVSLoginViewController;
class QVSNotificationsDelegate;
class QVSPhoto;
class QVSUploadProgressView;
class QVSUser;
class QVSUserInfo;
class QVSViewController;

// The makers of the screens that live above this library (social/screens). The application fills
// them at start-up; the flow and the customization reach those screens only through them. A maker
// left empty makes nothing (an empty pointer), and the caller logs and goes on.
class QVSScreenMakers {
  public:
    using LoginMaker = std::function<std::shared_ptr<QVSLoginViewController>()>;
    using LastUserLoginMaker =
        std::function<std::shared_ptr<QVSLoginViewController>(const QVSUserInfo& userInfo)>;
    using RegisterMaker = std::function<std::shared_ptr<QVSLoginViewController>(int mode)>;
    using AddPhotoPopoverMaker = std::function<std::shared_ptr<QVSAddPhotoPopover>()>;
    using CommentsMaker = std::function<std::shared_ptr<ui::ViewController>(const QVSPhoto& photo)>;
    using FeedMaker = std::function<std::shared_ptr<QVSViewController>()>;
    // The share-photo screen for a picture, with its analytics value and what runs once it has
    // been dismissed after Share.
    using ShareMaker = std::function<std::shared_ptr<QVSViewController>(
        std::shared_ptr<gfx::Image> image, int gaValue, std::function<void()> onCompletion)>;
    using UploadProgressViewMaker = std::function<std::shared_ptr<QVSUploadProgressView>()>;
    using CaptureCompletion = std::function<void(std::shared_ptr<gfx::Image>)>;
    // Starts a photo capture from a screen (size in pixels, the collage offered or not, the
    // rectangle a tablet's popover points at); the completion gets the finished picture.
    using CaptureStarter =
        std::function<void(const std::shared_ptr<ui::ViewController>& from, gfx::Size size,
                           bool beforeAfterEnabled, gfx::Rect fromRect, CaptureCompletion)>;

    using UserScreenMaker = std::function<std::shared_ptr<ui::ViewController>(const QVSUser&)>;
    using PhotoScreenMaker = std::function<std::shared_ptr<ui::ViewController>(const QVSPhoto&)>;
    // A detail screen paging through photos, opened at one of them.
    using PhotoDetailMaker = std::function<std::shared_ptr<ui::ViewController>(
        const std::vector<QVSPhoto>& photos, int currentIndex)>;
    using ScreenMaker = std::function<std::shared_ptr<ui::ViewController>()>;
    using NotificationsMaker = std::function<std::shared_ptr<ui::ViewController>(
        const std::shared_ptr<QVSNotificationsDelegate>& delegate)>;

    // The makers in use; empty after a reset.
    static std::shared_ptr<QVSScreenMakers> shared();

    // The makers, one a line: each screen's opener shows what its maker makes.
    LoginMaker loginMaker;                      // the login start screen
    LastUserLoginMaker lastUserLoginMaker;      // continue as the last user of the shared login
    RegisterMaker registerMaker;                // the account form, in a mode (0 register ... 4
                                                // change the e-mail address)
    AddPhotoPopoverMaker addPhotoPopoverMaker;  // a tablet popover's list of photo sources
    CaptureStarter captureStarter;              // a photo capture
    CommentsMaker commentsMaker;                // the comments of a photo, to be pushed
    FeedMaker feedMaker;                        // the feed screen
    ShareMaker shareMaker;                      // the share-photo screen
    UploadProgressViewMaker uploadProgressViewMaker;  // the upload progress bar
    UserScreenMaker profileMaker;                     // a user's profile
    PhotoDetailMaker photoDetailMaker;                // photos paged one at a time
    UserScreenMaker followersMaker;                   // a user's followers
    UserScreenMaker followingMaker;                   // the users a user follows
    PhotoScreenMaker likersMaker;                     // who liked a photo
    ScreenMaker findFriendsMaker;           // find friends: Facebook friends, else the search
    NotificationsMaker notificationsMaker;  // the signed-in user's notifications

    // Each runs its maker, or answers none when the maker is missing.
    std::shared_ptr<QVSLoginViewController> makeLogin() const;
    std::shared_ptr<QVSLoginViewController> makeLastUserLogin(const QVSUserInfo& userInfo) const;
    std::shared_ptr<QVSLoginViewController> makeRegister(int mode) const;
    std::shared_ptr<QVSAddPhotoPopover> makeAddPhotoPopover() const;
    std::shared_ptr<ui::ViewController> makeComments(const QVSPhoto& photo) const;
    std::shared_ptr<QVSViewController> makeFeed() const;
    std::shared_ptr<QVSViewController> makeShare(std::shared_ptr<gfx::Image> image, int gaValue,
                                                 std::function<void()> onCompletion) const;
    std::shared_ptr<QVSUploadProgressView> makeUploadProgressView() const;
    // False when no starter is set (the completion is then dropped).
    bool startCapture(const std::shared_ptr<ui::ViewController>& from, gfx::Size size,
                      bool beforeAfterEnabled, gfx::Rect fromRect,
                      CaptureCompletion completion) const;

    std::shared_ptr<ui::ViewController> makeProfile(const QVSUser& user) const;
    std::shared_ptr<ui::ViewController> makePhotoDetail(const std::vector<QVSPhoto>& photos,
                                                        int currentIndex) const;
    std::shared_ptr<ui::ViewController> makeFollowers(const QVSUser& user) const;
    std::shared_ptr<ui::ViewController> makeFollowing(const QVSUser& user) const;
    std::shared_ptr<ui::ViewController> makeLikers(const QVSPhoto& photo) const;
    std::shared_ptr<ui::ViewController> makeFindFriends() const;
    std::shared_ptr<ui::ViewController> makeNotifications(
        const std::shared_ptr<QVSNotificationsDelegate>& delegate) const;
};
