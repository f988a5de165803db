/*
 * Fills the inherited action list with a photo's likes, from the store when it holds enough of
 * them and otherwise after a fetch. Changes reported elsewhere don't touch the table here; they
 * only raise the needs-reload flag.
 */
#include "social/screens/QVSLikesViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"

QVSLikesViewController::QVSLikesViewController() {
    setAttribute("user");
    setIsRevertedFollowingShowing(false);
}

void QVSLikesViewController::setPhoto(QVSPhoto photo) {
    photo_ = std::move(photo);
    reload();
}

void QVSLikesViewController::viewDidLoad() {
    QVSActionsViewController::viewDidLoad();
    setTitle(localizedStringWithKey(kTitleKey));
    addRightBarButtonWithTitle({}, kLikeButtonClass);
}

void QVSLikesViewController::reload() {
    setActions(store::EntityObject::wrap<QVSUserAction>(photo_.sortedLikes()));
    // With 5 likes counted and 3 stored, the short list is set but the table waits for the fetch;
    // with 5 stored, or none counted, it reloads at once.
    if (actions().size() >= std::uint64_t(photo_.likeCount())) {
        reloadTable();
        return;
    }
    // The reply rereads photo_ as it stands by then, and is dropped if the screen is gone.
    photo_.getPhotoLikersWithCompletion(base::bindWeak(this, [](QVSLikesViewController& list) {
        list.setActions(store::EntityObject::wrap<QVSUserAction>(list.photo_.sortedLikes()));
        list.reloadTable();
    }));
}

void QVSLikesViewController::updatedObject(const base::Notification& note) {
    std::string type = note.userInfo[kQVSUpdatedObjectTypeKey].stringValue();
    // The list ignores its own "following" and "likes" notes, but takes a "user" change from any
    // sender.
    bool fromOther = note.object != this;
    if ((type == "following" && fromOther) || type == "user") {
        if (anyRowUserHasId(note.userInfo["userId"])) setNeedsReload(true);
    } else if (type == "likes" && fromOther) {
        if (note.userInfo["photoId"].getInteger() == photo_.photoId()) setNeedsReload(true);
    }
}
