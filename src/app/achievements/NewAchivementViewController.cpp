/*
 * Fills and closes the popup for a completed achievement. The shared viewDidLoad writes texts,
 * colours and picture, calling the virtual bigAchivementImage so that the phone and tablet classes
 * each supply their own file; those classes then set their fonts, and the phone also fits the
 * title to the popup. Both actions end in didDismiss: the share action posts first, the dismiss
 * action goes there directly. The delegate and the host screen are held weakly and locked on use,
 * so the popup keeps neither alive.
 */
#include "app/achievements/NewAchivementViewController.h"

#include <algorithm>

#include "app/achievements/AchivementSection.h"
#include "app/achievements/DXOpengraphPoster.h"
#include "app/core/DXULocalizationManager.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/look/UIImageDesignImage.h"
#include "platform/gfx/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupPresenter.h"

NewAchivementViewController::NewAchivementViewController(const std::string& nibName,
                                                         std::shared_ptr<AchivementDO> achivement)
    : BaseViewController(nibName), achivement_(std::move(achivement)) {}

void NewAchivementViewController::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("imageAchiveBig", imageAchiveBig_);
    binder.outlet("lbTitle", lbTitle_);
    binder.outlet("lbDescription", lbDescription_);
    binder.outlet("btnClose", btnClose_);
    binder.action("didClose", this, &NewAchivementViewController::didClose);
    binder.action("didDismiss", this, &NewAchivementViewController::didDismiss);
}

void NewAchivementViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // Without an achievement the kind is -1, which falls to the default branch of both switches
    // below: black title colour and "ach_time_big".
    const int kind = achivement_ ? achivement_->achivementSectionType() : -1;
    if (lbTitle_) {
        lbTitle_->setText(achivement_ ? achivement_->achivementCompleteText() : std::string());
        lbTitle_->setTextColor(sectionColor(kind));
        lbTitle_->setTextAlignment(gfx::TextAlignment::Center);
    }
    if (lbDescription_) {
        lbDescription_->setText(achivement_ ? achivement_->achivementTitle() : std::string());
        lbDescription_->setTextAlignment(gfx::TextAlignment::Center);
        lbDescription_->setTextColor(gfx::Color::white());
        lbDescription_->setNumberOfLines(0);
    }
    if (imageAchiveBig_) {
        // Without the picture in the package the layout's view stays empty.
        if (auto image = bigAchivementImage()) imageAchiveBig_->setImage(image);
    }
    if (btnClose_) {
        const std::string key = kShareTitleKey;
        const std::string text = DXULocalizationManager::shared()->localizedStringForKey(key);
        // An empty lookup result falls back to the key, which is itself readable English, so the
        // button is never left without a title.
        btnClose_->setTitle(text.empty() ? key : text, ui::ControlState::Normal);
        btnClose_->setTitleColor(gfx::Color::white());
        btnClose_->setBackgroundColor(UIColorCustomColor::colorWith8BitRed(69, 101, 179, 1.0));
        btnClose_->setCornerRadius(10);
    }
}

void NewAchivementViewController::applyFonts(double title, double description, double button) {
    // Each font is applied only if it was found and its control is bound; otherwise the control
    // keeps the font it already has.
    if (auto font = UIFontMyFont::HelveticaNeueBold(title); font && lbTitle_)
        lbTitle_->setFont(*font);
    if (auto font = UIFontMyFont::HelveticaNeue(description); font && lbDescription_)
        lbDescription_->setFont(*font);
    if (auto font = UIFontMyFont::HelveticaNeueMedium(button); font && btnClose_)
        btnClose_->setFont(*font);
}

void NewAchivementViewController::didClose(const std::shared_ptr<ui::View>& sender) {
    // Tested before posting, so without a delegate nothing is posted and the popup stays open.
    if (!delegate()) return;
    // The post goes on without the popup: its outcome is the poster's to report.
    if (achivement_) DXOpengraphPoster::shared()->postAchievement(*achivement_);
    didDismiss(sender);
}

void NewAchivementViewController::didDismiss(const std::shared_ptr<ui::View>&) {
    // The locked pointer is kept to the end of the method, so the delegate survives its own
    // callback and can still serve as host below.
    auto d = delegate();
    if (d) d->newAchivementViewControllerDidClose();
    auto host = popupHost_.lock();
    // The cast yields null when the delegate is not a screen or is gone; then nothing is dismissed
    // here, though a living delegate has already been told.
    if (!host) host = std::dynamic_pointer_cast<ui::ViewController>(d);
    if (host) ui::PopupPresenter::dismissPopupViewController(host, ui::PopupAnimation::Fade);
}

std::string NewAchivementViewController::bigAchivementImageName(int sectionType) {
    switch (sectionType) {
        case 0:
            return "ach_train_big";
        case 1:
            return "ach_circle_big";
        default:
            return "ach_time_big";
    }
}

gfx::Color NewAchivementViewController::sectionColor(int sectionType) {
    switch (sectionType) {
        case 0:
            return UIColorCustomColor::myOrangeColor();
        case 1:
            return UIColorCustomColor::colorWithHex("#95dd75");
        case 2:
            return UIColorCustomColor::myBlueColor();
        default:
            return gfx::Color::black();
    }
}

// The device classes override this; viewDidLoad takes the null as "leave the image view alone".
std::shared_ptr<gfx::Image> NewAchivementViewController::bigAchivementImage() const {
    return nullptr;
}

// Phone

std::shared_ptr<NewAchivementViewController_iPhone> NewAchivementViewController_iPhone::create(
    const std::string& nibName, std::shared_ptr<AchivementDO> achivement) {
    return std::make_shared<NewAchivementViewController_iPhone>(nibName, std::move(achivement));
}

// The layout name is settled here, before the base constructor receives it, because the device
// decides which variant of the nib is used.
NewAchivementViewController_iPhone::NewAchivementViewController_iPhone(
    const std::string& nibName, std::shared_ptr<AchivementDO> achivement)
    : NewAchivementViewController(
          ui::Device::current().layoutName(nibName, ui::Device::TabletLayout::Short),
          std::move(achivement)) {}

void NewAchivementViewController_iPhone::viewDidLoad() {
    NewAchivementViewController::viewDidLoad();
    // Must come before the measuring below, since the title's width depends on its font; the base
    // call has already set the text.
    applyFonts(21, 16, 19);
    if (auto& title = lbTitle()) {
        // Sized to its text, but never wider than the layout made it: a long text wraps to a
        // second line (shrinking only if two lines are not enough) instead of running out of
        // the popup, and the description gives up the room below it.
        const double widest = title->frame().size.width;
        // This overwrites the frame, so the layout's width had to be read first.
        title->sizeToFit();
        auto frame = title->frame();
        if (frame.size.width > widest) {
            frame.size.width = widest;
            title->setNumberOfLines(2);
            title->setAdjustsFontSizeToFitWidth(true);
            title->setMinimumScaleFactor(0.5);
            // The height is measured again at the limited width. If the layout gives 280 and the
            // text needs 350, the width becomes 280 and the height that of the wrapped text.
            frame.size.height = title->sizeThatFits({widest, 0}).height;
            if (auto& description = lbDescription();
                description && description->frame().minY() < frame.maxY()) {
                auto below = description->frame();
                // The height is computed while the old origin still stands, which keeps the
                // description's bottom edge in place. With the title ending at 250 and the
                // description spanning 230 to 290, it becomes 40 tall and starts at 250.
                below.size.height = std::max(0.0, below.maxY() - frame.maxY());
                below.origin.y = frame.maxY();
                description->setFrame(below);
            }
        }
        // Done for short and wrapped titles alike, because sizing to the text changes the width:
        // in a view 320 wide, a title of 280 starts at x = 20.
        frame.origin.x = view()->bounds().size.width / 2 - frame.size.width / 2;
        title->setFrame(frame);
    }
}

std::shared_ptr<gfx::Image> NewAchivementViewController_iPhone::bigAchivementImage() const {
    const int kind = achivement() ? achivement()->achivementSectionType() : -1;
    return UIImageDesignImage::iPhoneImageNamed(bigAchivementImageName(kind));
}

// Tablet

std::shared_ptr<NewAchivementViewController_iPad> NewAchivementViewController_iPad::create(
    const std::string& nibName, std::shared_ptr<AchivementDO> achivement) {
    return std::make_shared<NewAchivementViewController_iPad>(nibName, std::move(achivement));
}

NewAchivementViewController_iPad::NewAchivementViewController_iPad(
    const std::string& nibName, std::shared_ptr<AchivementDO> achivement)
    : NewAchivementViewController(nibName, std::move(achivement)) {}

void NewAchivementViewController_iPad::viewDidLoad() {
    NewAchivementViewController::viewDidLoad();
    applyFonts(27, 20, 22);
}

std::shared_ptr<gfx::Image> NewAchivementViewController_iPad::bigAchivementImage() const {
    const int kind = achivement() ? achivement()->achivementSectionType() : -1;
    return UIImageDesignImage::iPadImageNamed(bigAchivementImageName(kind));
}
