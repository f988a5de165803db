/*
 * Builds the side menu's rows, profile area and footer, and turns taps into routes on the
 * slide-out container. Rows live in menuItems_, each naming its operation as a string; a tap goes
 * through didSelectRowAtIndexPath to performSelector and on to a route, which either closes the
 * menu or pushes a new front. The highlight is kept twice, as a row index and as the operation's
 * name, so that fillItemsArray can find it again after the rows change. Notifications can arrive
 * before the view is loaded, so their handlers check for the view or the table first. Home,
 * options and the profile screen are left to the device subclasses.
 */
#include "app/shell/menu/LeftMenuViewController.h"

#include <algorithm>
#include <iterator>

#include "app/achievements/AchivementManager.h"
#include "app/achievements/AchivementsViewController.h"
#include "app/core/AppSettings.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Localization.h"
#include "app/core/Model.h"
#include "app/look/MyNavigationController.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/shell/MyQVSNavigationController.h"
#include "app/shell/MyQVSocialFlow.h"
#include "app/shell/menu/DXOtherAppsListView.h"
#include "crm/client/QVCAppSetting.h"
#include "crm/client/QVCRateOffer.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "qv/QVConfiguration.h"
#include "qv/QVRate.h"
#include "social/core/QVSUser.h"
#include "social/frame/QVSocialFlow.h"

namespace {

// Shared by the table and the view behind it, so the two show one colour where the rows end.
gfx::Color menuBackground() {
    return UIColorCustomColor::colorWithHex(LeftMenuViewController::kBackgroundColor);
}

// Needs both a current user and an authorized flow. configureProfileButton makes the same test
// itself because it goes on to use the user.
bool signedIn() {
    return QVSUser::currentUser() && QVSocialFlow::defaultFlow()->isAuthorized();
}

}  // namespace

// The base layout runs first; run afterwards, it could put its own frame back on the label.
void DXLeftMenuTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const auto size = bounds().size;
    // The label spans its row: the icon font's glyphs fill their line, so a label lifted above
    // the row would draw them over the lines between the rows.
    textLabel()->setFrame({10, 0, size.width, size.height});
    textLabel()->setContentMode(ui::ContentMode::ScaleAspectFit);
}

// Subscribes in the constructor, so news that comes before the view loads already reaches the
// menu. Each handler must therefore cope with outlets that are still null.
LeftMenuViewController::LeftMenuViewController(const std::string& nibName)
    : ui::ViewController(nibName) {
    // The subscriptions are members: they end with the menu, so `this` is alive when called.
    auto& center = base::NotificationCenter::defaultCenter();
    // Subscribes a member function that takes no arguments. The handler keeps copies of `this` and
    // the method pointer; only this helper holds `center` by reference, and it is not used after
    // the constructor.
    auto on = [&](const char* name, void (LeftMenuViewController::*method)()) {
        observers_.push_back(center.addObserver(
            name, [this, method](const base::Notification&) { (this->*method)(); }));
    };
    on(kDXLanguageChangedNotification, &LeftMenuViewController::languageChangeNotification);
    on(DXQVSocialLoginCompletedNotification, &LeftMenuViewController::configureProfileButton);
    on(QVCSettingsDidUpdateNotification, &LeftMenuViewController::onSettingsUpdated);
    // A rating given inside the application takes the same path as new settings: the rows are
    // built again, and the rate row drops out once this version counts as rated.
    on(QVRateAppDidInternalRateNotification, &LeftMenuViewController::onSettingsUpdated);
    observers_.push_back(
        center.addObserver(QVCAppsDidUpdateNotification, [this](const base::Notification&) {
            // The rebuild is put off to the main loop. The posted task is not covered by the
            // subscription and may outlive the menu, so it is bound weakly.
            base::postToMain(base::bindWeak(this, &LeftMenuViewController::updateAppsList));
        }));
}

void LeftMenuViewController::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("btnProfile", btnProfile_);
    binder.outlet("imageProfile", imageProfile_);
    binder.outlet("menuItemsTable", menuItemsTable_);
    binder.outlet("backFon", backFon_, false);
    binder.outlet("imageNotifications", imageNotifications_);
    binder.outlet("lbNotificationsCount", lbNotificationsCount_);
    binder.outlet("lblNickname", lblNickname_);
    binder.action("didProfileButton", this, &LeftMenuViewController::didProfileButton);
}

// The order matters: the rows must exist before selectRow(0), which reads the operation's name
// from menuItems_, and the table needs its data source before it reloads.
void LeftMenuViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    fillItemsArray();
    // The table takes its data source and delegate as shared pointers, so the menu must already be
    // owned by one. That rules out doing this in the constructor, where shared_from_this() has no
    // owner to return.
    auto self = std::dynamic_pointer_cast<LeftMenuViewController>(shared_from_this());
    menuItemsTable_->setDataSource(self);
    menuItemsTable_->setDelegate(self);
    menuItemsTable_->setSeparatorColor(gfx::Color::from8Bit(94, 94, 94));
    menuItemsTable_->setBackgroundColor(menuBackground());
    // The identifier must be the one cellForRowAtIndexPath asks for. The cell's own selection
    // style is off because the chosen row is shown by the red title that setCell gives it.
    menuItemsTable_->registerClass(kCellIdentifier, [] {
        auto cell = std::make_shared<DXLeftMenuTableViewCell>(ui::TableViewCell::Style::Default,
                                                              kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        cell->setBackgroundColor(std::nullopt);
        return cell;
    });
    menuItemsTable_->reloadData();
    setupAppsList();
    // Home starts as the chosen row. This only sets the highlight; no route is performed and no
    // event is reported.
    selectRow(0);
    if (btnProfile_) {
        if (auto font = UIFontMyFont::HelveticaNeueLight(profileFontSize()))
            btnProfile_->setFont(*font);
    }
    imageProfile_->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // A tap on the picture does the same as the profile button: didProfile only forwards to
    // didProfileButton.
    tap->addTarget(shared_from_this(), base::bindWeak(this, &LeftMenuViewController::didProfile));
    imageProfile_->addGestureRecognizer(tap);
    imageNotifications_->setHighlightedImage(gfx::Image::named(kNotificationImage));
    lbNotificationsCount_->setTextAlignment(gfx::TextAlignment::Center);
    lbNotificationsCount_->setTextColor(gfx::Color::white());
    lbNotificationsCount_->setText("");
    view()->setBackgroundColor(menuBackground());
}

// Runs each time the menu comes up, so a sign-in or a change of front made while it was hidden
// shows in the profile area and the highlight. The menu event and the screen are reported on each
// appearance too.
void LeftMenuViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    configureProfileButton();
    checkIfSocialOn();
    DXQVCManager::defaultManager()->trackEvent(kDXCRMSideMenuEventId, std::nullopt);
    DXEventTracker::trackScreen(kScreenName);
}

// ---- rows

void LeftMenuViewController::fillItemsArray() {
    // The second field must match a name in performSelector, and the third is a key, not text.
    // These three rows keep positions 0 to 2 whatever the offer, which checkIfSocialOn relies on
    // for row 1.
    menuItems_ = {
        {"G", "didHome", "txt_home"},
        {"H", "didShare", "txt_Halvio"},
        {"I", "didOptions", "txt_options"},
    };
    // The offer is asked for at each rebuild, so the rate row follows the settings and the rating
    // state of the moment.
    auto offer = DXQVCManager::defaultManager()->menuRateOffer();
    if (offer && !QVRate::sharedInstance()->ratedThisVersion())
        menuItems_.push_back({"J", "didRateApp", "txtAppRateRate"});
    menuItems_.push_back({"T", "didClickAchievements", "txt_main_results"});
    // Before the first selectRow there is no choice to restore, and selectedIdx_ keeps its value.
    if (selectedItem_.empty()) return;
    // Looks the chosen item up by its operation, since its row can shift: achievements is row 4
    // with the rate row and row 3 without it. If rate itself was chosen and goes away, the search
    // stops at end(), the index becomes 4 with only rows 0 to 3 left, and no cell matches it.
    auto it = std::find_if(menuItems_.begin(), menuItems_.end(),
                           [&](const MenuItem& item) { return item.selector == selectedItem_; });
    // While the chosen item is gone no row shows the highlight; it comes back with the item.
    selectedIdx_ = std::size_t(it - menuItems_.begin());
}

// Index and name must change together, so the highlight should be set through here. A row past the
// end leaves the name empty, which fillItemsArray takes as no choice made.
void LeftMenuViewController::selectRow(std::size_t row) {
    selectedIdx_ = row;
    selectedItem_ = row < menuItems_.size() ? menuItems_[row].selector : std::string();
}

// Rows 0 to 4 have an event; row 5 and above give nullopt, and the caller then reports nothing.
std::optional<unsigned> LeftMenuViewController::rowEvent(std::size_t row) {
    static constexpr unsigned kEvents[] = {11, 15, 12, 13, 14};
    if (row >= std::size(kEvents)) return std::nullopt;
    return kEvents[row];
}

// One string in two styles: the icon letter in the 35-point icon font, then two spaces and the
// title in the 16-point text font. The title is looked up at each call, so it follows the current
// language. An index past the rows gives an empty string.
gfx::AttributedString LeftMenuViewController::buttonTitleAtIndex(std::size_t index) const {
    gfx::AttributedString title;
    if (index >= menuItems_.size()) return title;
    const auto& item = menuItems_[index];
    gfx::TextAttributes glyph;
    glyph.font = UIFontMyFont::iconsFont(35);
    glyph.foregroundColor = gfx::Color::from8Bit(165, 167, 169);
    title.append(item.fontIcon, glyph);
    gfx::TextAttributes text;
    text.font = UIFontMyFont::HelveticaNeue(16);
    text.foregroundColor = gfx::Color::white();
    title.append("  " + Localization::instance()->stringWithKey(item.titleKey), text);
    return title;
}

// Cells are reused, so the whole title is set anew each time; a row that is no longer chosen
// thereby loses its red.
void LeftMenuViewController::setCell(ui::TableViewCell& cell, std::size_t index,
                                     bool highlighted) const {
    auto title = buttonTitleAtIndex(index);
    if (highlighted) {
        // Only the colour is set here, over the full length, so glyph and title both turn red.
        gfx::TextAttributes red;
        red.foregroundColor = UIColorCustomColor::textRedColor();
        title.addAttributes(red, {0, title.length()});
    }
    cell.textLabel()->setAttributedText(title);
    // Found by its title alone, without the glyph.
    if (index < menuItems_.size())
        cell.setAccessibilityLabel(
            Localization::instance()->stringWithKey(menuItems_[index].titleKey));
}

int LeftMenuViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(menuItems_.size());
}

std::shared_ptr<ui::TableViewCell> LeftMenuViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier, ip);
    setCell(*cell, std::size_t(ip.row), std::size_t(ip.row) == selectedIdx_);
    return cell;
}

// Moves the highlight and reports the event before the route runs, so both happen even when the
// route merely closes the menu.
void LeftMenuViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                     const ui::IndexPath& ip) {
    if (btnProfile_) btnProfile_->setSelected(false);
    if (ip.row < 0 || std::size_t(ip.row) >= menuItems_.size()) return;
    selectRow(std::size_t(ip.row));
    // Redraws the row that lost the highlight as well as the one that gained it.
    table.reloadData();
    if (auto event = rowEvent(selectedIdx_)) DXEventTracker::trackAction(*event);
    // A copy, not a reference: a route may lead to fillItemsArray, which replaces menuItems_ and
    // would leave a reference into it dangling.
    const std::string selector = menuItems_[selectedIdx_].selector;
    performSelector(selector);
}

void LeftMenuViewController::didHighlightRowAtIndexPath(ui::TableView& table,
                                                        const ui::IndexPath& ip) {
    if (auto cell = table.cellForRowAtIndexPath(ip))
        cell->textLabel()->setTextColor(gfx::Color::lightGray());
}

void LeftMenuViewController::didUnhighlightRowAtIndexPath(ui::TableView& table,
                                                          const ui::IndexPath& ip) {
    if (auto cell = table.cellForRowAtIndexPath(ip))
        cell->textLabel()->setTextColor(gfx::Color::white());
}

// Maps the names stored in menuItems_ to methods. A name not listed here does nothing, so a new
// row needs a branch here as well as an entry in fillItemsArray.
void LeftMenuViewController::performSelector(const std::string& selector) {
    if (selector == "didHome")
        didHome();
    else if (selector == "didShare")
        didShare();
    else if (selector == "didOptions")
        didOptions();
    else if (selector == "didGift")
        didGift();
    else if (selector == "didRateApp")
        didRateApp();
    else if (selector == "didClickAchievements")
        didClickAchievements();
}

// A reload is enough, as the rows hold title keys and the text is looked up when a cell is filled.
void LeftMenuViewController::languageChangeNotification() {
    if (menuItemsTable_) menuItemsTable_->reloadData();
}

// The rows may be rebuilt before the view is loaded; the table is then still null and the reload
// is skipped.
void LeftMenuViewController::onSettingsUpdated() {
    fillItemsArray();
    if (menuItemsTable_) menuItemsTable_->reloadData();
}

// When the front is the social navigation stack, row 1, the didShare row, takes the highlight even
// if the stack was opened another way, such as from the profile button. Any other front leaves the
// choice as it was. The reload runs in both cases.
void LeftMenuViewController::checkIfSocialOn() {
    auto reveal = revealViewController();
    if (reveal &&
        std::dynamic_pointer_cast<MyQVSNavigationController>(reveal->frontViewController()))
        selectRow(1);
    if (menuItemsTable_) menuItemsTable_->reloadData();
}

// ---- profile area

void LeftMenuViewController::configureProfileButton() {
    if (!isViewLoaded()) return;
    auto user = QVSUser::currentUser();
    if (user && QVSocialFlow::defaultFlow()->isAuthorized()) {
        // The picture arrives later, so the menu is held weakly while the callback keeps its own
        // user. On an error, or with no local file, the image already shown stays; the name below
        // does not wait for the picture.
        user.loadPictureWithCompletion(base::bindWeak(
            this, [user](LeftMenuViewController& self, const std::optional<base::Error>& error) {
                if (error) return;
                if (auto path = user.localPicturePath())
                    self.makeRoundedImage(gfx::Image::fromFile(*path));
            }));
        lblNickname_->setText(base::text::capitalized(user.name()));
        return;
    }
    imageProfile_->setImage(gfx::Image::named(kCreateProfileImage));
    lblNickname_->setText(Localization::instance()->stringWithKey(kCreateProfileKey));
}

// The radius is 2.36/5, or 0.472, of the width, slightly under the half that would make a circle:
// a 100-point wide view gets 47.2. Without clipping to bounds the picture would keep its square
// corners.
std::shared_ptr<gfx::Image> LeftMenuViewController::makeRoundedImage(
    const std::shared_ptr<gfx::Image>& image) {
    imageProfile_->setImage(image);
    imageProfile_->setCornerRadius(imageProfile_->frame().size.width * 2.36 / 5);
    imageProfile_->setClipsToBounds(true);
    return imageProfile_->image();
}

// ---- footer

void LeftMenuViewController::setupAppsList() {
    const auto size = menuItemsTable_->bounds().size;
    otherApps_ = DXOtherAppsListView::create(gfx::Rect{0, 0, size.width, size.height});
    otherApps_->setFrame(gfx::Rect{0, 0, size.width, otherApps_->appsTableHeight()});
    menuItemsTable_->setTableFooterView(otherApps_);
}

// Puts a newly created list in the footer, so its height fits the applications of the moment.
// Before the view is loaded there is no table to hold it, and viewDidLoad sets up the footer
// later.
void LeftMenuViewController::updateAppsList() {
    if (!isViewLoaded()) return;
    if (otherApps_) otherApps_->refreshAppsList();
    setupAppsList();
    menuItemsTable_->reloadData();
}

// ---- routes

std::shared_ptr<ui::SlideOutViewController> LeftMenuViewController::revealViewController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(p)) return reveal;
    return nullptr;
}

std::shared_ptr<ui::ViewController> LeftMenuViewController::getFrontViewController() const {
    auto reveal = revealViewController();
    if (!reveal) return nullptr;
    auto front = reveal->frontViewController();
    if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(front))
        return nav->topViewController();
    return front;
}

void LeftMenuViewController::closeMenu() {
    if (auto reveal = revealViewController()) reveal->revealToggle(true);
}

void LeftMenuViewController::makeFront(std::shared_ptr<ui::ViewController> front) {
    if (auto reveal = revealViewController())
        reveal->pushFrontViewController(std::move(front), true);
}

// The top screen may be null when there is no container, so `isOnTop` must accept null; the casts
// passed by the subclasses do, and answer false. `make` is called only when a new front is wanted,
// which spares building a screen that would be dropped.
void LeftMenuViewController::routeTo(
    const std::function<bool(const std::shared_ptr<ui::ViewController>&)>& isOnTop,
    const std::function<std::shared_ptr<ui::ViewController>()>& make) {
    if (isOnTop(getFrontViewController())) {
        closeMenu();
        return;
    }
    makeFront(make());
}

// Goes to the feed at once when authorized, else after the login. The completion tests again,
// because it may run without the login having succeeded.
void LeftMenuViewController::didShare() {
    auto flow = QVSocialFlow::defaultFlow();
    if (flow->isAuthorized()) {
        share();
        return;
    }
    flow->showSocialLoginViewControllerWithCompletion(
        base::bindWeak(this, [](LeftMenuViewController& self) {
            if (QVSocialFlow::defaultFlow()->isAuthorized()) self.share();
        }));
}

// The flag is written once and saved at once; later calls find it set and leave the defaults
// alone. Overrides call this first and then open their screen.
void LeftMenuViewController::share() {
    auto defaults = base::UserDefaults::standard();
    if (!defaults->boolForKey(kGenderTrackedKey)) {
        (void)defaults->set(kGenderTrackedKey, base::Value(true));
        (void)defaults->synchronize();
    }
}

// The CRM manager's store id comes first and the rating module's is used when that is empty. An id
// of 123 gives a path of /app/id123.
void LeftMenuViewController::didGift() {
    std::string storeId = DXQVCManager::defaultManager()->appStoreId();
    if (storeId.empty()) storeId = QVRate::sharedInstance()->appStoreID();
    ui::Application::shared().openURL("https://" + QVConfiguration::storeHost() + "/app/id" +
                                      storeId);
}

void LeftMenuViewController::didProfile() {
    didProfileButton();
}

// The event is reported on each tap, signed in or not. After a login the profile opens only if the
// flow is authorized and hasProfileElseAlert() returns true.
void LeftMenuViewController::didProfileButton() {
    DXEventTracker::trackAction(kProfileEvent);
    if (signedIn()) {
        showUserProfile();
        return;
    }
    QVSocialFlow::defaultFlow()->showSocialLoginViewControllerWithCompletion(
        base::bindWeak(this, [](LeftMenuViewController& self) {
            if (!QVSocialFlow::defaultFlow()->isAuthorized()) return;
            if (MyQVSocialFlow::hasProfileElseAlert()) self.showUserProfile();
        }));
}

// Goes home first, so the prompt comes up with the home screen as the front. The offer is fetched
// again here, since the one that put the row in the menu may be gone by the time of the tap; the
// shared rating prompt then takes its place.
void LeftMenuViewController::didRateApp() {
    didHome();
    if (!AppSettings::checkInternetConnection(true)) return;
    auto offer = DXQVCManager::defaultManager()->menuRateOffer();
    if (!offer) {
        QVRate::sharedInstance()->promptForRatingIfPossibleWithMessage("", true, nullptr);
        return;
    }
    // An offer without a link or store id gives no prompt: nothing to ask.
    auto rate = offer->rate();
    if (!rate) return;
    // The offer's prompt stays while its alert is up (the next rate route replaces it).
    offerRate_ = rate;
    // The offer is marked as presented only when the prompt reports that it was shown, so one that
    // never came up does not count. The callback holds the offer weakly.
    rate->promptForRatingIfPossibleWithMessage(
        "", true, base::bindWeak(offer, [](QVCRateOffer& o, bool shown) {
            if (shown) o.markPresented();
        }));
}

// Follows the pattern of routeTo, with the achievements checked before the list is created. When
// the list is already on top, the menu just closes and no check is made.
void LeftMenuViewController::didClickAchievements() {
    auto top = getFrontViewController();
    if (std::dynamic_pointer_cast<AchivementsViewController>(top)) {
        closeMenu();
        return;
    }
    AchivementManager::instance()->checkAchivements();
    std::shared_ptr<AchivementsViewController> list;
    if (ui::Device::current().isPad())
        list = AchivementsViewController_iPad::create(AchivementsViewController::kIPadNibName);
    else
        list = AchivementsViewController_iPhone::create(AchivementsViewController::kIPhoneNibName);
    makeFront(MyNavigationController::create(list));
}
