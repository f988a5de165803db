/*
 * Runs one showing of a reusable sheet, from the caller's parameters to the handover to
 * SSFrameworkSocial. showWithView stores the parameters and presents the view; viewWillAppear
 * rebuilds the tile list, which the grid methods and layoutPanels then read, so it has to be
 * filled before them. viewDidAppear takes the picture. A tap waits briefly before share adds that
 * picture to the stored parameters, passes them on and closes the sheet through onCancel. The
 * caller's screen is held weakly throughout.
 */
#include "app/share/sheet/SSFrameworkViewController.h"

#include "app/core/Localization.h"
#include "app/share/sheet/SSFrameworkScreen.h"
#include "app/share/sheet/SSFrameworkSocial.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/svc/StatusHUD.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/Window.h"

namespace {

// One possible destination; the table is fixed, and generateSocialNetworksList picks from it at
// run time.
struct Tile {
    SSFrameworkSocialType type;
    const char* name;
    const char* icon;
    // The text key of a name that is translated; a service's own name has none.
    const char* textKey;
};

// The sheet's order.
constexpr Tile kTiles[] = {
    {SSFrameworkSocialTypeFacebook, "Facebook", "ssframework-social-facebook.png", nullptr},
    {SSFrameworkSocialTypeTwitter, "Twitter", "ssframework-social-twitter.png", nullptr},
    {SSFrameworkSocialTypeInstagram, "Instagram", "ssframework-social-instagram.png", nullptr},
    {SSFrameworkSocialTypeWhatsapp, "WhatsApp", "ssframework-social-whatsapp.png", nullptr},
    {SSFrameworkSocialTypeSMS, "SMS", "ssframework-social-sms.png", "_loc:SMS"},
    {SSFrameworkSocialTypeMail, "Mail", "ssframework-social-mail.png", "_loc:Mail"},
    {SSFrameworkSocialTypeCopy, "Copy", "ssframework-social-copy.png", "_loc:Copy"},
};

// Looks the text up at each call, so a list rebuilt after a language change carries the new names.
std::string tileName(const Tile& tile) {
    if (!tile.textKey) return tile.name;
    return Localization::instance()->stringWithKey(tile.textKey);
}

// A mutable copy of a dictionary entry, made when missing or not a dictionary.
base::Value& dictionaryEntry(base::Value& parent, const char* key) {
    // This is a reference into the parent, so what share writes through it ends up in the parent
    // itself; a value of another kind under the key is replaced.
    base::Value& entry = parent[key];
    if (!entry.isDictionary()) entry = base::Value::dictionary();
    return entry;
}

}  // namespace

SSFrameworkViewController::SSFrameworkViewController(std::string nibName)
    : ui::ViewController(std::move(nibName)) {}

void SSFrameworkViewController::bindOutlets(ui::OutletBinder& b) {
    // A layout without one of them leaves its step undone.
    b.outlet("sharingView", sharingView_, false);
    b.outlet("imageView", imageView_, false);
    b.outlet("sharingImageView", sharingImageView_, false);
    b.outlet("controlsView", controlsView_, false);
    b.outlet("socialCollectionView", socialCollectionView_, false);
    b.outlet("scanScreenView", scanScreenView_, false);
    b.outlet("cancelButton", cancelButton_, false);
    b.action("onCancel", this, &SSFrameworkViewController::onCancel);
}

void SSFrameworkViewController::viewDidLoad() {
    // Loading starts from an empty state; the list is filled later, in viewWillAppear.
    socialNetworks_.clear();
    scanScreenView_.reset();
    socialSharingPlace_ = kDefaultPlace;
    socialSharingParams_ = base::Value();
    imageForSharing_.reset();
    if (controlsView_)
        controlsView_->setBackgroundColor(gfx::Color(246 / 255.0, 246 / 255.0, 246 / 255.0, 1));
    if (socialCollectionView_) {
        auto self = base::sharedFrom(this);
        socialCollectionView_->setDataSource(self);
        socialCollectionView_->setDelegate(self);
    }
}

// Unavailable destinations are left out, so a tile's position in the grid is an index into this
// list and not into kTiles. The type travels inside the entry for that reason, and share reads it
// back from there.
base::Array SSFrameworkViewController::generateSocialNetworksList() {
    base::Array list;
    for (const auto& tile : kTiles) {
        if (!SSFrameworkSocial::isAvailableWithSocial(tile.type)) continue;
        list.push_back(base::Value::dictionary(
            {{"type", tile.type},
             {"name", tileName(tile)},
             {"image", SSFrameworkSocial::imageValue(gfx::Image::named(tile.icon))}}));
    }
    return list;
}

void SSFrameworkViewController::showWithView(
    const std::shared_ptr<ui::View>& /*view*/, const std::string& place,
    const base::Value& socialSharingParams,
    const std::shared_ptr<ui::ViewController>& viewController) {
    BASE_DCHECK_MAIN_THREAD();
    // Anything but a dictionary becomes an empty one, since share later writes nested entries into
    // it.
    socialSharingParams_ =
        socialSharingParams.isDictionary() ? socialSharingParams : base::Value::dictionary();
    socialSharingPlace_ = place;
    externalViewController_ = viewController;
    // Made once, shown again: it covers the screen as it is now (a shorter phone, a turned
    // tablet).
    if (auto window = ui::Application::shared().keyWindow()) view()->setFrame(window->bounds());
    // The same view serves each showing, so it is made fully opaque again.
    view()->setAlpha(1.0);
    ui::PopupPresenter::presentPopupViewController(viewController, base::sharedFrom(this),
                                                   ui::PopupAnimation::Fade, {},
                                                   ui::PopupAppearanceCalls::Sent);
}

void SSFrameworkViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Rebuilt at each showing because availability can change in between. It must come before
    // reloadData and layoutPanels, which both depend on the number of entries.
    socialNetworks_ = generateSocialNetworksList();
    // The screen is made once and shown again: its texts follow the language at every showing.
    if (cancelButton_)
        cancelButton_->setTitle(Localization::instance()->stringWithKey(kCancelKey),
                                ui::ControlState::Normal);
    if (socialCollectionView_) socialCollectionView_->reloadData();
    layoutPanels();
}

// Sizes the controls panel to the number of tile rows and sets the picture panel on top of it. On
// a tablet it also shrinks or grows the whole sheet to fit the two panels and centres it
// vertically.
void SSFrameworkViewController::layoutPanels() {
    const bool tablet = ui::Device::current().isPad();
    const int perRow = tablet ? kTilesPerRowTablet : kTilesPerRowPhone;
    // Division rounded up: 7 tiles at 4 per row give (7 + 3) / 4 = 2 rows, 4 tiles give 1, and an
    // empty list gives 0.
    const int rows = (int(socialNetworks_.size()) + perRow - 1) / perRow;
    // Two rows take 85 * 2 + 65 = 235; with no tiles the extra 65 remains.
    const double controlsHeight = kRowHeight * rows + kControlsExtraHeight;
    if (!controlsView_ || !sharingView_) return;
    auto controls = controlsView_->frame();
    // Anchors the panel to the bottom edge, so additional rows make it grow upwards.
    controls.origin.y = sharingView_->bounds().height() - controlsHeight;
    controls.size.height = controlsHeight;
    controlsView_->setFrame(controls);
    if (!imageView_) return;
    // On a phone with two rows the picture panel is not moved and keeps the frame it has.
    if (rows == 1 || tablet) {
        auto picture = imageView_->frame();
        picture.origin.y = controls.origin.y - picture.height();
        imageView_->setFrame(picture);
    }
    if (tablet) {
        auto sheet = sharingView_->frame();
        // The first placement used the old sheet height, so both panels are placed again below.
        // With a 235 controls panel and a picture 300 high, the sheet becomes 535, the controls
        // start at 300 and the picture at 0.
        sheet.size.height = controlsHeight + imageView_->frame().height();
        sheet.origin.y = view()->bounds().height() / 2 - sheet.height() / 2;
        sharingView_->setFrame(sheet);
        // The panels keep to the bottom of the resized sheet.
        controls.origin.y = sheet.height() - controlsHeight;
        controlsView_->setFrame(controls);
        auto picture = imageView_->frame();
        picture.origin.y = controls.origin.y - picture.height();
        imageView_->setFrame(picture);
    }
}

void SSFrameworkViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // Taken only now, when the panels have been laid out and the sheet is on screen.
    imageForSharing_ = SSFrameworkScreen::takeScreenshotWithView(imageView_);
}

// Serves both the cancel button and the end of share, which is why it also removes the status
// overlay that a tap puts up.
void SSFrameworkViewController::onCancel() {
    // If the caller's screen is already gone, there is no popup to dismiss from it.
    if (auto external = externalViewController_.lock())
        ui::PopupPresenter::dismissPopupViewController(external, ui::PopupAnimation::Fade);
    svc::StatusHUD::dismiss();
}

int SSFrameworkViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    return int(socialNetworks_.size());
}

std::shared_ptr<ui::CollectionViewCell> SSFrameworkViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& ip) {
    auto cell = view.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, ip);
    // An index outside the list returns the cell unfilled instead of reading past the end.
    if (!cell || ip.item() < 0 || std::size_t(ip.item()) >= socialNetworks_.size()) return cell;
    const base::Value& entry = socialNetworks_[std::size_t(ip.item())];
    // The layout marks the cell's icon with tag 1 and its name label with tag 2; a missing or
    // different view is skipped.
    if (auto icon = std::dynamic_pointer_cast<ui::ImageView>(cell->viewWithTag(1)))
        icon->setImage(SSFrameworkSocial::imageFromValue(entry.find("image")));
    if (auto label = std::dynamic_pointer_cast<ui::Label>(cell->viewWithTag(2)))
        label->setText(entry["name"].stringValue());
    return cell;
}

void SSFrameworkViewController::didHighlightItemAtIndexPath(ui::CollectionView& view,
                                                            const ui::IndexPath& ip) {
    // The grid may have no cell for this position, hence the check here and in the method below.
    if (auto cell = view.cellForItemAtIndexPath(ip)) cell->setAlpha(kHighlightedAlpha);
}

void SSFrameworkViewController::didUnhighlightItemAtIndexPath(ui::CollectionView& view,
                                                              const ui::IndexPath& ip) {
    if (auto cell = view.cellForItemAtIndexPath(ip)) cell->setAlpha(1.0);
}

// Puts up the overlay at once and leaves the sharing itself for 0.15 seconds later on the main
// loop.
void SSFrameworkViewController::didSelectItemAtIndexPath(ui::CollectionView&,
                                                         const ui::IndexPath& ip) {
    svc::StatusHUD::show(svc::StatusHUD::MaskType::Black);
    // A negative item becomes 0 before the cast, which would otherwise turn it into a huge number;
    // the upper bound is checked in share.
    const auto index = std::size_t(std::max(0, ip.item()));
    base::RunLoop::main().postDelayed(
        kDispatchDelay,
        base::bindWeak(base::sharedFrom(this),
                       [index](SSFrameworkViewController& self) { self.share(index); }));
}

// Checks the index against the list as it is when the delay ends, not as it was at the tap.
void SSFrameworkViewController::share(std::size_t index) {
    if (index >= socialNetworks_.size()) return;
    const auto type = SSFrameworkSocialType(socialNetworks_[index]["type"].intValue());
    // Both references point into socialSharingParams_, so the picture set below is part of what
    // shareWithSocial receives.
    base::Value& params = dictionaryEntry(socialSharingParams_, SSFrameworkSocial::kParamsKey);
    base::Value& custom = dictionaryEntry(params, SSFrameworkSocial::kCustomKey);
    // The sheet's own picture replaces an image the caller supplied; without one, the caller's
    // entry stays.
    if (imageForSharing_) custom["image"] = SSFrameworkSocial::imageValue(imageForSharing_);
    SSFrameworkSocial::shareWithSocial(type, socialSharingPlace_, socialSharingParams_,
                                       externalViewController_.lock());
    // Closing comes last, after the destination has been given the parameters and the caller's
    // screen.
    onCancel();
}
