/*
 * Lists the people a user follows, starting from the stored rows and then chaining two requests:
 * the user's info, whose count decides on the loader, and the following list itself. A note about
 * a user shown in some row starts the whole chain again. Each appearance of the screen is logged.
 */
#include "social/screens/QVSFollowingViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "social/core/QVSocialLogger.h"
#include "social/frame/QVSLoaderView.h"

namespace {

// Fewer stored than this, and not all of them: the loader shows while the list is read.
constexpr std::size_t kFollowingLoaderBelow = 30;

}  // namespace

QVSFollowingViewController::QVSFollowingViewController() {
    setTitle(base::text::capitalized(localizedStringWithKey(kTitleKey)));
    setAttribute("followedUser");
    setIsRevertedFollowingShowing(true);
}

void QVSFollowingViewController::viewDidAppear(bool animated) {
    QVSActionsViewController::viewDidAppear(animated);
    QVSocialLogger::logSocialScreenOpen(logScreenName());
}

void QVSFollowingViewController::reload() {
    setActions(store::EntityObject::wrap<QVSUserAction>(user_.sortedFollowing()));
    reloadTable();
    // The count comes with the user's info, so the following list is asked after it.
    user_.getUserInfoWithCompletion(base::bindWeak(this, [](QVSFollowingViewController& list,
                                                            const std::optional<base::Error>&) {
        // Reached after a failed info request too, with an unknown count read as 0. With 50
        // followed, 12 stored rows start the loader and 35 do not.
        std::size_t stored = list.user_.sortedFollowing().size();
        if (std::size_t(list.user_.followingCount().value_or(0)) != stored &&
            stored < kFollowingLoaderBelow)
            list.loader()->startAnimating();
        // `list` is good only during this callback, so the second request binds the screen weakly
        // anew.
        list.user_.getUserFollowingWithCompletion(base::bindWeak(
            &list, [](QVSFollowingViewController& self, const std::optional<base::Error>& error) {
                self.loader()->stopAnimating();
                // A failure keeps the rows set at the start; the loader is stopped before this
                // test so that both endings clear it.
                if (error) return;
                self.setActions(
                    store::EntityObject::wrap<QVSUserAction>(self.user_.sortedFollowing()));
                self.reloadTable();
            }));
    }));
}

void QVSFollowingViewController::updatedObject(const base::Notification& note) {
    if (note.userInfo[kQVSUpdatedObjectTypeKey].stringValue() == "user" &&
        anyRowUserHasId(note.userInfo["userId"]))
        reload();
}
