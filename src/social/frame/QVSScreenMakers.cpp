/*
 * Opens screens without depending on their classes: each make function passes its arguments to a
 * std::function that the application has filled in. Nearly all go through run(), which turns an
 * unset maker into a logged warning and an empty pointer, so callers must check the result.
 * startCapture() does its own check because a capture starter returns nothing. The screen types
 * stay forward-declared here, as the code only passes pointers and references to them.
 */
#include "social/frame/QVSScreenMakers.h"

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"

// The slot is a function-local static, created on the first call and shared by all callers.
std::shared_ptr<QVSScreenMakers> QVSScreenMakers::shared() {
    static base::SharedSlot<QVSScreenMakers> slot;
    return slot.get();
}

namespace {

// The return type is whatever pointer the maker returns, so one template serves every screen and
// nullptr converts to the right empty pointer. The text in what is used only for the warning,
// which makes it the clue to which maker was unset.
template <class Maker, class... Args>
auto run(const Maker& maker, const char* what, Args&&... args) -> decltype(maker(args...)) {
    if (maker) return maker(std::forward<Args>(args)...);
    LOG_WARNING("social: no maker for the {}", what);
    return nullptr;
}

}  // namespace

std::shared_ptr<QVSLoginViewController> QVSScreenMakers::makeLogin() const {
    return run(loginMaker, "login screen");
}

std::shared_ptr<QVSLoginViewController> QVSScreenMakers::makeLastUserLogin(
    const QVSUserInfo& userInfo) const {
    return run(lastUserLoginMaker, "last-user login screen", userInfo);
}

std::shared_ptr<QVSLoginViewController> QVSScreenMakers::makeRegister(int mode) const {
    return run(registerMaker, "account form", mode);
}

std::shared_ptr<QVSAddPhotoPopover> QVSScreenMakers::makeAddPhotoPopover() const {
    return run(addPhotoPopoverMaker, "add-photo popover");
}

std::shared_ptr<ui::ViewController> QVSScreenMakers::makeComments(const QVSPhoto& photo) const {
    return run(commentsMaker, "comments screen", photo);
}

std::shared_ptr<QVSViewController> QVSScreenMakers::makeFeed() const {
    return run(feedMaker, "feed");
}

// The image and completion are moved along to the maker. If none is set, both are released when
// this returns and the completion never runs.
std::shared_ptr<QVSViewController> QVSScreenMakers::makeShare(
    std::shared_ptr<gfx::Image> image, int gaValue, std::function<void()> onCompletion) const {
    return run(shareMaker, "share-photo screen", std::move(image), gaValue,
               std::move(onCompletion));
}

std::shared_ptr<QVSUploadProgressView> QVSScreenMakers::makeUploadProgressView() const {
    return run(uploadProgressViewMaker, "upload progress bar");
}

std::shared_ptr<ui::ViewController> QVSScreenMakers::makeProfile(const QVSUser& user) const {
    return run(profileMaker, "profile", user);
}

std::shared_ptr<ui::ViewController> QVSScreenMakers::makePhotoDetail(
    const std::vector<QVSPhoto>& photos, int currentIndex) const {
    return run(photoDetailMaker, "photo detail", photos, currentIndex);
}

std::shared_ptr<ui::ViewController> QVSScreenMakers::makeFollowers(const QVSUser& user) const {
    return run(followersMaker, "followers list", user);
}

std::shared_ptr<ui::ViewController> QVSScreenMakers::makeFollowing(const QVSUser& user) const {
    return run(followingMaker, "following list", user);
}

std::shared_ptr<ui::ViewController> QVSScreenMakers::makeLikers(const QVSPhoto& photo) const {
    return run(likersMaker, "likers list", photo);
}

std::shared_ptr<ui::ViewController> QVSScreenMakers::makeFindFriends() const {
    return run(findFriendsMaker, "find-friends screen");
}

std::shared_ptr<ui::ViewController> QVSScreenMakers::makeNotifications(
    const std::shared_ptr<QVSNotificationsDelegate>& delegate) const {
    return run(notificationsMaker, "notifications screen", delegate);
}

// Can't use run(), whose nullptr result has no meaning for a starter returning void.
bool QVSScreenMakers::startCapture(const std::shared_ptr<ui::ViewController>& from, gfx::Size size,
                                   bool beforeAfterEnabled, gfx::Rect fromRect,
                                   CaptureCompletion completion) const {
    if (!captureStarter) {
        LOG_WARNING("social: no photo capture");
        return false;
    }
    captureStarter(from, size, beforeAfterEnabled, fromRect, std::move(completion));
    // True means only that the starter was called; the picture, if any, arrives through the
    // completion.
    return true;
}
