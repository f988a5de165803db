/*
 * Shows the notifications table and acts on what is tapped in it. The table is made when the
 * screen first appears, and leaving the screen marks, saves and announces in that order. Taps
 * arrive through `didSelectUser` and `didSelectPhoto`: a tablet hands them to the delegate, a
 * phone opens a screen itself.
 */
#include "social/screens/QVSNotificationsViewController.h"

#include "platform/base/Log.h"
#include "platform/base/WeakCallback.h"
#include "platform/store/Context.h"
#include "platform/ui/Device.h"
#include "social/core/QVSCoreData.h"
#include "social/screens/QVSPhotoDetailViewController.h"
#include "social/screens/QVSUserViewController.h"

QVSNotificationsViewController::QVSNotificationsViewController() {
    setTitle(localizedStringWithKey(kTitleKey));
}

void QVSNotificationsViewController::viewWillAppear(bool animated) {
    QVSViewController::viewWillAppear(animated);
    gfx::Size size = view()->bounds().size;
    // Made on the first appearance and kept, so coming back shows the same list.
    if (!table_) table_ = QVSNotificationsTableView::create({{0, 0}, size});
    table_->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
    table_->setDelegate(
        std::static_pointer_cast<QVSNotificationsViewController>(shared_from_this()));
    view()->addSubview(table_);
}

void QVSNotificationsViewController::viewWillDisappear(bool animated) {
    QVSViewController::viewWillDisappear(animated);
    // Before the save, so the read marks are stored with it.
    if (table_) table_->checkOldNotifications();
    if (auto context = QVSCoreData::socialDefaultContext()) {
        auto saved = context->save();
        // A failed save is logged and the delegate is told all the same.
        if (!saved.ok())
            LOG_ERROR("social: notifications not saved: {}", saved.error().description());
    }
    if (auto d = delegate()) d->didChangeNotifications();
}

void QVSNotificationsViewController::didSelectUser(const QVSUser& user) {
    if (ui::Device::current().isPad()) {
        if (auto d = delegate()) d->didSelectUser(user);
        return;
    }
    auto profile = std::make_shared<QVSUserViewController>();
    profile->setUser(user);
    pushControllerModalOnPad(profile);
}

void QVSNotificationsViewController::didSelectPhoto(const QVSPhoto& photo) {
    // A notification without a photo gives the detail nothing to show.
    if (!photo) return;
    if (ui::Device::current().isPad()) {
        if (auto d = delegate()) d->didSelectPhotoFromNotifications(photo);
        return;
    }
    auto detail = QVSPhotoDetailViewController::photoController();
    // The detail opens at once with what is known of the photo, and the fetch below refreshes it.
    // The weak binding drops the answer if the detail has gone by then.
    detail->setPhotos({photo}, 0);
    pushControllerModalOnPad(detail);
    QVSPhoto fresh = photo;
    fresh.getPhotoInfoWithCompletion(
        base::bindWeak(detail, [](QVSPhotoDetailViewController& shown) {
            if (shown.isViewLoaded()) shown.reload();
        }));
}
