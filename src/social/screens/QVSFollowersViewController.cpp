/*
 * Fills the table of followers in two passes: the stored rows go up at once, then a request is
 * made and its end reads the store again, whether it succeeded or not. A note about a changed user
 * leads back to reload() only if some row shows that user. Each appearance of the screen is
 * logged.
 */
#include "social/screens/QVSFollowersViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "social/core/QVSocialLogger.h"
#include "social/frame/QVSLoaderView.h"

namespace {

// Fewer stored than this, and not all of them: the loader shows while the list is read.
constexpr std::size_t kLoaderBelow = 30;

}  // namespace

QVSFollowersViewController::QVSFollowersViewController() {
    setTitle(base::text::capitalized(localizedStringWithKey(kTitleKey)));
    setAttribute("user");
    setIsRevertedFollowingShowing(false);
}

void QVSFollowersViewController::viewDidAppear(bool animated) {
    QVSActionsViewController::viewDidAppear(animated);
    QVSocialLogger::logSocialScreenOpen(logScreenName());
}

void QVSFollowersViewController::reload() {
    auto rows = store::EntityObject::wrap<QVSUserAction>(user_.sortedFollowers());
    std::size_t stored = rows.size();
    // An unknown count reads as 0, so with nothing stored no loader starts. With 120 followers it
    // starts at 20 stored rows but not at 40.
    if (std::size_t(user_.followerCount().value_or(0)) != stored && stored < kLoaderBelow)
        loader()->startAnimating();
    setActions(std::move(rows));
    reloadTable();
    user_.getUserFollowersWithCompletion(base::bindWeak(
        this, [](QVSFollowersViewController& list, const std::optional<base::Error>&) {
            list.loader()->stopAnimating();
            list.setActions(store::EntityObject::wrap<QVSUserAction>(list.user_.sortedFollowers()));
            list.reloadTable();
        }));
}

void QVSFollowersViewController::updatedObject(const base::Notification& note) {
    if (note.userInfo[kQVSUpdatedObjectTypeKey].stringValue() == "user" &&
        anyRowUserHasId(note.userInfo["userId"]))
        reload();
}
