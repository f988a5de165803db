/*
 * Fills one row of the achievements list in one of two looks: a reached achievement shows its
 * badge picture, an unreached one its label and progress bar. Outlets are bound by name first,
 * then updateWithAchivement may run any number of times. An outlet that is null is skipped.
 */
#include "app/achievements/AchivementCell.h"

#include <mutex>

#include "app/look/PJProgressView.h"
#include "app/look/UIImageDesignImage.h"
#include "platform/base/Once.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewRegistry.h"

void AchivementCell::registerClass() {
    static base::Once registered;
    registered([] {
        ui::ViewRegistry::registerClass<AchivementCell>(kClassName);
        PJProgressView::registerClass();  // the row's layout places a bar
    });
}

void AchivementCell::bindOutlets(ui::OutletBinder& b) {
    b.outlet("lbTitle", lbTitle_);
    b.outlet("lbInProgress", lbInProgress_);
    b.outlet("progressView", progressView_);
    b.outlet("achImage", achImage_);
}

std::string AchivementCell::badgeName(int sectionType) {
    switch (sectionType) {
        case 0:
            return "ach_train";
        case 1:
            return "ach_circle";
        case 2:
            return "ach_time";
        default:
            return {};
    }
}

void AchivementCell::configureBarOnce() {
    // The flag is set after a real bar was configured, so a row whose bar is not bound yet tries
    // again at the next update.
    if (barConfigured_ || !progressView_) return;
    progressView_->configure();
    barConfigured_ = true;
}

void AchivementCell::updateWithAchivement(const AchivementDO& achivement, gfx::Color color) {
    configureBarOnce();
    if (lbTitle_) lbTitle_->setText(achivement.achivementTitle());
    const bool reached = achivement.achivementIsComplite();
    // Both looks set all three alphas, so a row filled before with the other kind shows nothing
    // left over from it.
    if (lbInProgress_) lbInProgress_->setAlpha(reached ? 0 : 1);
    if (progressView_) progressView_->setAlpha(reached ? 0 : 1);
    if (achImage_) achImage_->setAlpha(reached ? 1 : 0);
    if (reached) {
        // Another kind keeps the picture the cell already shows.
        const std::string name = badgeName(achivement.achivementSectionType());
        if (!name.empty() && achImage_) {
            achImage_->setImage(ui::Device::current().isPad()
                                    ? UIImageDesignImage::iPadImageNamed(name)
                                    : UIImageDesignImage::iPhoneImageNamed(name));
        }
        return;
    }
    // A reached row returns before this and keeps the bar's old value, which its zero alpha hides.
    if (progressView_) {
        progressView_->setProgress(achivement.achivementProgress());
        progressView_->setProgressColor(color);
    }
}
