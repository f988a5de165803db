/*
 * Fills a download dialog from its layout and turns progress fractions into a ring position and a
 * percentage text. No download is started or stopped here: a tap on the stop button and the
 * dismissal of the error alert end in the same delegate call, so the delegate is not told which of
 * the two happened. updatePercents loads the view itself and may therefore be called before the
 * dialog is shown. The ring, label and button are checked before use, so a layout without one of
 * them still works.
 */
#include "app/workouts/DownoadingViewController.h"

#include <cmath>
#include <cstdio>

#include "app/core/Localization.h"
#include "app/look/UIImageDesignImage.h"
#include "app/look/WLMSpinnerView.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

// The delegate is held weakly, so the dialog does not keep it alive; once it is gone, closing
// reports to nobody.
DownoadingViewController::DownoadingViewController(
    std::weak_ptr<DownloadingAlertViewControllerViewDelegate> delegate, const std::string& nibName)
    : BaseViewController(ui::Device::current().layoutName(nibName)),
      delegate_(std::move(delegate)) {}

void DownoadingViewController::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("spinnerView", spinnerView_);
    binder.outlet("lbProgress", lbProgress_);
    binder.outlet("stopButton", stopButton_);
    binder.action("didClose", this, &DownoadingViewController::didClose);
}

void DownoadingViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // No way back from here but the stop button.
    navigationItem()->setLeftBarButtonItem(nullptr);
    navigationItem()->setRightBarButtonItem(nullptr);
    setTitle(Localization::instance()->stringWithKey("txt_wait"));

    const bool pad = ui::Device::current().isPad();
    // Puts "0.0%" in place of whatever text the layout holds, until the first real value arrives.
    updatePercents(0);
    if (stopButton_) {
        auto image = pad ? UIImageDesignImage::iPadImageNamed("download_1")
                         : UIImageDesignImage::iPhoneImageNamed("download_1");
        stopButton_->setImage(image, ui::ControlState::Normal);
        auto mark = pad ? UIImageDesignImage::iPadImageNamed("download_3")
                        : UIImageDesignImage::iPhoneImageNamed("download_3");
        if (mark) {
            const gfx::Rect b = stopButton_->frame();
            const gfx::Size s = mark->size();
            // Centres the mark: 40 points wide in a button of 100, it starts at x = 30. The
            // rectangle is relative to the button, so only the button's size is used.
            auto markView = std::make_shared<ui::ImageView>(gfx::Rect{
                (b.width() - s.width) / 2, (b.height() - s.height) / 2, s.width, s.height});
            markView->setImage(mark);
            // Touches on the mark have to reach the button under it.
            markView->setUserInteractionEnabled(false);
            stopButton_->addSubview(markView);
        }
    }
}

void DownoadingViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (!spinnerView_ || !lbProgress_) return;
    gfx::Rect frame = lbProgress_->frame();
    const gfx::Rect ring = spinnerView_->frame();
    // The label goes right below the ring: a ring at y = 80 with height 120 puts it at 200. The
    // value is absolute, so appearing again does not shift it further.
    frame.origin.y = ring.y() + ring.height();
    lbProgress_->setFrame(frame);
}

void DownoadingViewController::updatePercents(float progress) {
    view();  // the outlets exist once the view is loaded
    // The finite test is needed for NaN, for which "progress < 0" is false. Zero is a known value.
    // In the unknown case the ring stays where it was.
    indeterminate_ = !std::isfinite(progress) || progress < 0;
    if (indeterminate_) {
        // Unknown length: no figure rather than a negative or infinite one.
        if (lbProgress_) lbProgress_->setText("");
        return;
    }
    if (spinnerView_) spinnerView_->setProgress(progress, true);
    if (lbProgress_) {
        char text[32];
        // One decimal: 0.3333 reads "33.3%". A text too long for the buffer is cut, not overrun.
        std::snprintf(text, sizeof text, "%.1f%%", double(progress) * 100.0);
        lbProgress_->setText(text);
    }
}

void DownoadingViewController::showError(bool noRoom) {
    auto loc = Localization::instance();
    // The alert reports its dismissal to this dialog, so the dialog must already be owned by a
    // shared_ptr.
    auto self = base::sharedFrom(this);
    errorAlert_ = std::make_shared<ui::AlertView>(
        loc->stringWithKey(noRoom ? kStorageFullTitleKey : "txtError"),
        loc->stringWithKey(noRoom ? kStorageFullMessageKey : "txtTryLater"), self, "OK",
        std::vector<std::string>{});
    errorAlert_->show();
}

void DownoadingViewController::didClose(const std::shared_ptr<ui::View>& /*sender*/) {
    if (auto d = delegate_.lock()) d->downloadingAlertViewControllerDidClose();
}

// The index is not needed: the alert has the one "OK" button.
void DownoadingViewController::didDismissWithButtonIndex(ui::AlertView& /*alert*/, int /*index*/) {
    if (auto d = delegate_.lock()) d->downloadingAlertViewControllerDidClose();
}
