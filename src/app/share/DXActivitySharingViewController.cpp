/*
 * Runs a popup whose only task is to lead into the device's share sheet. Loading fills in the
 * title and picture, and appearing opens the sheet: presented directly on a phone, inside a
 * popover on a tablet. Either way the end of the sheet leads to didClose, which asks the popup
 * presenter to remove this screen. The tablet path also follows device turns, to place the popover
 * again.
 */
#include "app/share/DXActivitySharingViewController.h"

#include "app/achievements/DXOpengraphPoster.h"
#include "app/core/DXULocalizationManager.h"
#include "app/look/UIImageDesignImage.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/base/WeakCallbackOr.h"
#include "platform/svc/ActivityViewController.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/View.h"

std::shared_ptr<DXActivitySharingViewController> DXActivitySharingViewController::create() {
    return std::make_shared<DXActivitySharingViewController>();
}

// The names must match those in the layout. The code below uses these members without a null test,
// so a layout for this screen has to supply all four.
void DXActivitySharingViewController::bindOutlets(ui::OutletBinder& b) {
    b.outlet("popoverView", popoverView_);
    b.outlet("imageView", imageView_);
    b.outlet("backImageView", backImageView_);
    b.outlet("titleLabel", titleLabel_);
}

void DXActivitySharingViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    titleLabel_->setText(DXULocalizationManager::shared()->localizedStringForKey(kTitleKey));
    imageView_->setCornerRadius(kCornerRadius);
    backImageView_->setCornerRadius(kCornerRadius);
    imageView_->setImage(UIImageDesignImage::pngImageNamed(kPictureName));
}

// The popup presenter reports the appearance once, when its fade-in ends: the sheet opens then.
void DXActivitySharingViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    showActivityController();
}

// A phone gets a new sheet at each call. On a tablet popover_ doubles as the mark that the sheet
// was already opened, so a second call does nothing, even after the popover has closed.
void DXActivitySharingViewController::showActivityController() {
    BASE_DCHECK_MAIN_THREAD();
    const bool tablet = ui::Device::current().isPad();
    // The popover is made once and stays with the screen.
    if (tablet && popover_) return;
    const auto& texts = *DXULocalizationManager::shared();
    base::Array items{base::Value(texts.localizedStringForKey(kTextKey))};
    // The link is optional: without one the sheet shares the text alone.
    if (auto link = DXOpengraphPoster::shared()->urlForIosActivitySharing())
        items.emplace_back(*link);
    auto activity = std::make_shared<svc::ActivityViewController>(std::move(items));
    activity->setExcludedActivityTypes({svc::ActivityViewController::kActivityTypeAddToReadingList,
                                        svc::ActivityViewController::kActivityTypeCopyToPasteboard,
                                        svc::ActivityViewController::kActivityTypeAirDrop});
    activity->setValueForKey(texts.localizedStringForKey(kSubjectKey), "subject");
    // The device's sheet slides over the screen without covering it.
    activity->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
    // The handler is bound weakly because the controller keeps the popover, which is made from
    // this activity; a strong reference back could keep all three alive. On a phone popover_ is
    // null and only didClose runs. On a tablet a popover still on screen is dismissed first, as it
    // is anchored in the popup about to go.
    activity->completionHandler = base::bindWeak(this, [](DXActivitySharingViewController& self) {
        if (self.popover_ && self.popover_->isPopoverVisible())
            self.popover_->dismissPopoverAnimated(true);
        self.didClose();
    });
    if (!tablet) {
        presentViewController(activity, true);
        return;
    }
    popover_ = std::make_shared<ui::PopoverController>(activity);
    // The `true` is the answer given once this controller is gone, so the popover may still close.
    popover_->shouldDismiss = base::bindWeakOr(
        this, true,
        [](DXActivitySharingViewController& self, const std::shared_ptr<ui::PopoverController>&) {
            return self.popoverControllerShouldDismissPopover();
        });
    popover_->presentPopoverFromRect(popoverView_->frame(), view(), true);
    // Reached on a tablet only; a phone has returned above and has no popover to move.
    turnObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::Device::kOrientationDidChangeNotification,
        base::bindWeak(this, &DXActivitySharingViewController::orientationDidChange));
}

// Presents the same popover again from the anchor's current frame, without animation. A popover
// already dismissed is left alone, or a turn would bring it back.
void DXActivitySharingViewController::orientationDidChange(const base::Notification&) {
    if (popover_ && popover_->isPopoverVisible())
        popover_->presentPopoverFromRect(popoverView_->frame(), view(), false);
}

// Both the sheet's completion and the popover's dismissal can lead here. When no host is found for
// this screen, the call does nothing. `self` keeps the controller alive while the host lets go of
// it, and requires that a shared_ptr owns it, as create() ensures.
void DXActivitySharingViewController::didClose() {
    auto self = shared_from_this();
    if (auto host = ui::PopupPresenter::hostViewController(self))
        ui::PopupPresenter::dismissPopupViewController(host, ui::PopupAnimation::Fade);
}

// More than a question: allowing the popover to go also closes the popup, which would otherwise
// stay behind.
bool DXActivitySharingViewController::popoverControllerShouldDismissPopover() {
    didClose();
    return true;
}
