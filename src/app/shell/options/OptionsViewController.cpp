/*
 * Shows the options list, opens what each row stands for and sends support mail. tableData_ maps
 * row numbers to text keys; cells translate the keys when they are shown, so after a language or
 * measure change the rows only need a reload. A tap goes through willSelectRowAtIndexPath to the
 * virtual selectCellAtIndex, where the base opens AirPlay and the phone and tablet variants add
 * language and support. The switch takes its own path, from the cell's callback to
 * switchValueChanged. The menu gestures and button act on the slide-out container, found through
 * the parent chain.
 */
#include "app/shell/options/OptionsViewController.h"

#include "app/core/AppSettings.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Localization.h"
#include "app/core/Model.h"
#include "app/look/MenuBarButton.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/shell/options/LanguageViewController.h"
#include "app/shell/options/OptionsCell.h"
#include "app/shell/options/OptionsLook.h"
#include "app/workouts/AirPlaySupportViewController.h"
#include "platform/base/Environment.h"
#include "platform/base/Format.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/svc/MailComposer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Switch.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSSession.h"

namespace {

std::string capitalizedText(const std::string& key) {
    return base::text::capitalized(DXULocalizationManager::shared()->localizedStringForKey(key));
}

}  // namespace

OptionsViewController::OptionsViewController(const std::string& nibName)
    : BaseViewController(nibName) {
    // The subscriptions are members: they end with the screen, so `this` is alive when called.
    auto& center = base::NotificationCenter::defaultCenter();
    // Subscribed from construction, so a change can arrive before the view has loaded; the
    // handlers check tableView_ for that reason.
    languageObserver_ =
        center.addObserver(kDXLanguageChangedNotification,
                           [this](const base::Notification&) { languageChangeNotification(); });
    measureObserver_ =
        center.addObserver(kMeasureChangeNotification,
                           [this](const base::Notification&) { measureChangeNotification(); });
}

void OptionsViewController::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("tableView", tableView_);
}

void OptionsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // shared_from_this needs the screen to be owned by a shared_ptr already, as create() ensures.
    // The table must know its data source and row maker before languageChangeNotification, which
    // fills the rows and does the first reload.
    OptionsLook::setUpTable(*tableView_,
                            std::dynamic_pointer_cast<OptionsViewController>(shared_from_this()),
                            kCellIdentifier, &OptionsViewController::makeCell);
    languageChangeNotification();
    setupMenuControl();
    DXQVCManager::defaultManager()->trackEvent(kDXCRMPageViewEventId, std::nullopt,
                                               {{"title", "Options"}});
}

void OptionsViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    DXEventTracker::trackScreen(kScreenName);
}

// Walks up the parents and returns the nearest slide-out container, or null when the screen isn't
// inside one.
std::shared_ptr<ui::SlideOutViewController> OptionsViewController::revealViewController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(p)) return reveal;
    return nullptr;
}

// The container's pan on the bar, swipes that move the front, and the menu button in place of
// the back button.
void OptionsViewController::setupMenuControl() {
    auto reveal = revealViewController();
    // The container holds this screen through its child controllers, so the callbacks keep only a
    // weak pointer; a strong one would tie the two in an ownership cycle.
    std::weak_ptr<ui::SlideOutViewController> weakReveal = reveal;
    if (reveal) {
        if (auto nav = navigationController())
            nav->navigationBar()->addGestureRecognizer(reveal->panGestureRecognizer());
    }
    auto swipe = [&](unsigned direction, bool right) {
        auto recognizer = std::make_shared<ui::SwipeGestureRecognizer>();
        recognizer->setDirection(direction);
        recognizer->addTarget(shared_from_this(),
                              base::bindWeak(weakReveal, [right](ui::SlideOutViewController& r) {
                                  if (right)
                                      r.revealToggle(true);
                                  else
                                      r.rightRevealToggle(true);
                              }));
        view()->addGestureRecognizer(recognizer);
    };
    // The base screen's right swipe goes back: at the root of the front stack it has nothing to
    // go back to, and as the first recognizer it would take the swipe that opens the menu.
    const auto recognizers = view()->gestureRecognizers();
    // The loop walks a copy of the list, since it removes recognizers from the view. It must run
    // before the new swipes are added, or it would take away the new right swipe as well.
    for (const auto& g : recognizers) {
        auto back = std::dynamic_pointer_cast<ui::SwipeGestureRecognizer>(g);
        if (back && back->direction() == ui::SwipeGestureRecognizer::Direction::Right)
            view()->removeGestureRecognizer(g);
    }
    swipe(ui::SwipeGestureRecognizer::Direction::Right, true);
    swipe(ui::SwipeGestureRecognizer::Direction::Left, false);

    navigationItem()->setLeftBarButtonItem(MenuBarButton::make(
        shared_from_this(), gfx::Color::white(),
        base::bindWeak(weakReveal, [](ui::SlideOutViewController& r) { r.revealToggle(true); })));
}

void OptionsViewController::languageChangeNotification() {
    setTitle(Localization::instance()->stringWithKey(kTitleKey));
    // The row count is the map's size, so the row numbers must run from 0 without a gap;
    // kRemindersRow has to be the 2 between support and AirPlay. Keys are stored, not texts, and
    // are translated when a cell is filled.
    tableData_ = {
        {0, kLanguageKey}, {1, kSupportKey}, {kRemindersRow, kRemindersKey}, {3, kAirPlayKey}};
    if (tableView_) tableView_->reloadData();
}

void OptionsViewController::measureChangeNotification() {
    if (tableView_) tableView_->reloadData();
}

// A row outside the map yields an empty string; find leaves the map unchanged.
std::string OptionsViewController::keyAtIndex(int row) const {
    auto it = tableData_.find(row);
    return it == tableData_.end() ? std::string() : it->second;
}

// ---- table

int OptionsViewController::numberOfRowsInSection(ui::TableView&, int) {
    return int(tableData_.size());
}

// Called through the table's row maker when a new cell is needed. What the rows share is set here
// once; cellForRowAtIndexPath sets what differs. The cell class is registered first so that the
// layout can name it.
std::shared_ptr<ui::TableViewCell> OptionsViewController::makeCell() {
    OptionsCell::registerClass();
    auto cell = OptionsLook::loadCell(cellNibName());
    auto options = std::dynamic_pointer_cast<OptionsCell>(cell);
    if (!options) return cell;
    const double size = ui::Device::current().isPad() ? 18 : 17;
    options->setSelectionStyle(ui::TableViewCell::SelectionStyle::Default);
    OptionsLook::addSelectedBackground(*options);
    options->cellTitle()->setTextAlignment(gfx::TextAlignment::Left);
    options->cellTitle()->setTextColor(UIColorCustomColor::textLikeBlackColor());
    options->cellSubTitle()->setTextAlignment(gfx::TextAlignment::Right);
    options->cellSubTitle()->setTextColor(UIColorCustomColor::textRedColor());
    if (auto font = UIFontMyFont::HelveticaNeue(size)) {
        options->cellTitle()->setFont(*font);
        options->cellSubTitle()->setFont(*font);
    }
    options->cellSwitch()->setOnTintColor(UIColorCustomColor::textRedColor());
    // A finger on the texts lands on the row.
    options->cellTitle()->setUserInteractionEnabled(true);
    options->cellSubTitle()->setUserInteractionEnabled(true);
    options->setAccessoryType(ui::TableViewCell::Accessory::None);
    OptionsLook::addSeparator(*options, options->cellTitle()->frame().origin.x);
    // The table and its cells belong to the screen, so the callback holds it weakly; a strong
    // pointer would keep the screen alive through its own cells.
    options->onSwitchChanged =
        base::bindWeak(this, [](OptionsViewController& self, const std::shared_ptr<ui::Switch>& s) {
            self.switchValueChanged(s);
        });
    return options;
}

std::shared_ptr<ui::TableViewCell> OptionsViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier, ip);
    auto options = std::dynamic_pointer_cast<OptionsCell>(cell);
    if (!options) return cell;
    const int row = ip.row;
    options->cellTitle()->setText(capitalizedText(keyAtIndex(row)));
    // Row 0, the language row, shows the current language's name; other rows clear the subtitle.
    // It also stays empty when Model has no name to give.
    options->cellSubTitle()->setText(
        row == 0 ? Model::instance()->localizationLanguage().value_or("") : std::string());
    // A reused cell may have served another row, so both cases are set in full: the switch's
    // visibility and tag, the accessory mark and the selection style.
    const bool reminders = row == kRemindersRow;
    options->cellSwitch()->setHidden(!reminders);
    // The tag marks the reminders switch, and switchValueChanged ignores a sender without it.
    options->cellSwitch()->setTag(reminders ? kSwitchTag : 0);
    if (reminders) options->cellSwitch()->setOn(AppSettings::bScheduleAlert());
    options->accsesoryImage()->setHidden(reminders);
    options->setSelectionStyle(reminders ? ui::TableViewCell::SelectionStyle::None
                                         : ui::TableViewCell::SelectionStyle::Default);
    return options;
}

// An empty result refuses the selection, so didSelectRowAtIndexPath isn't reached for that row.
std::optional<ui::IndexPath> OptionsViewController::willSelectRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& ip) {
    // The reminders row acts through its switch only.
    if (ip.row == kRemindersRow) return std::nullopt;
    return ip;
}

void OptionsViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    selectCellAtIndex(ip.row);
    table.deselectRowAtIndexPath(ip, true);
    // The tracked number comes from the row: row 3 sends 8, for example. The reminders row has no
    // entry, because willSelectRowAtIndexPath refuses it and its switch sends kPushEvent instead.
    static const std::map<int, unsigned> events = {{0, 6}, {1, 7}, {3, 8}};
    if (auto it = events.find(ip.row); it != events.end()) DXEventTracker::trackAction(it->second);
}

void OptionsViewController::switchValueChanged(const std::shared_ptr<ui::Switch>& sender) {
    if (!sender || sender->tag() != kSwitchTag) return;
    AppSettings::setBScheduleAlert(sender->isOn());
    DXEventTracker::trackAction(kPushEvent);
}

// The base handles AirPlay alone and returns for other rows; the variants call it first and then
// compare the key for their own rows.
void OptionsViewController::selectCellAtIndex(int row) {
    if (keyAtIndex(row) != kAirPlayKey) return;
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<AirPlaySupportViewController>(), true);
}

// ---- support mail

std::string OptionsViewController::supportAddress() {
    return base::environmentValue("CORVANA_SUPPORT_EMAIL", kDefaultSupportAddress);
}

std::string OptionsViewController::mailSubject() {
    const auto& device = ui::Device::current();
    auto manager = QVSAppManager::manager();
    // The user part is the user id when one is authorized and known, otherwise the session's
    // device id, and empty without a session. The order of the three values must fit the
    // placeholders in kMailSubjectFormat.
    std::string user;
    if (manager->isUserAuthorized() && manager->session()->userId)
        user = std::to_string(*manager->session()->userId);
    else if (manager->session())
        user = manager->session()->deviceId;
    return base::text::format(kMailSubjectFormat, {device.model(), device.systemVersion(), user});
}

void OptionsViewController::showAlert(const std::string& title, const std::string& message,
                                      const std::string& button) {
    auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, button,
                                                 std::vector<std::string>{});
    alert->show();
}

void OptionsViewController::sendMail() {
    // Where the device can't send mail the user gets an alert, and neither the event nor the page
    // view is tracked.
    if (!svc::MailComposer::canSendMail()) {
        showAlert("", Localization::instance()->stringWithKey(kMailLinkErrorKey), "OK");
        return;
    }
    DXQVCManager::trackEvent("send report", kDXCRMSendMailEventId, "send report", "initiated",
                             std::nullopt, std::nullopt);
    auto composer = std::make_shared<svc::MailComposeViewController>();
    // The result comes back to this screen, which has to dismiss the composer itself in
    // mailComposeControllerDidFinish.
    composer->setMailComposeDelegate(
        std::dynamic_pointer_cast<svc::MailComposeViewControllerDelegate>(shared_from_this()));
    composer->setToRecipients({supportAddress()});
    composer->setSubject(mailSubject());
    composer->setMessageBody("");
    if (ui::Device::current().isPad())
        composer->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    presentViewController(composer, true);
    DXQVCManager::defaultManager()->trackEvent(kDXCRMPageViewEventId, std::nullopt,
                                               {{"title", "Support"}});
}

void OptionsViewController::mailComposeControllerDidFinish(svc::MailComposeViewController&,
                                                           svc::MailComposeResult result,
                                                           const std::optional<base::Error>&) {
    // Sent completes the "initiated" event from sendMail. A cancelled or saved mail tracks nothing
    // and shows no alert, but like the other results it goes on to the dismissal, without which
    // the composer would stay on screen.
    if (result == svc::MailComposeResult::Sent) {
        DXQVCManager::trackEvent("send report", kDXCRMSendMailEventId, "send report", "completed",
                                 std::nullopt, std::nullopt);
    } else if (result == svc::MailComposeResult::Failed) {
        showAlert("Email", "Email failed to send. Please try again.", "Dismiss");
    }
    dismissViewControllerAnimated(true);
}

// ---- device classes

OptionsViewController_iPhone::OptionsViewController_iPhone(const std::string& nibName)
    : OptionsViewController(
          ui::Device::current().layoutName(nibName, ui::Device::TabletLayout::Tall)) {}

std::shared_ptr<OptionsViewController_iPhone> OptionsViewController_iPhone::create(
    const std::string& nibName) {
    return std::make_shared<OptionsViewController_iPhone>(nibName);
}

void OptionsViewController_iPhone::selectCellAtIndex(int row) {
    OptionsViewController::selectCellAtIndex(row);
    const auto key = keyAtIndex(row);
    if (key == kLanguageKey) {
        if (auto nav = navigationController())
            nav->pushViewController(
                LanguageViewController_iPhone::create(LanguageViewController_iPhone::kLayoutName),
                true);
    } else if (key == kSupportKey) {
        sendMail();
    }
}

std::shared_ptr<OptionsViewController_iPad> OptionsViewController_iPad::create(
    const std::string& nibName) {
    return std::make_shared<OptionsViewController_iPad>(nibName);
}

void OptionsViewController_iPad::viewDidLoad() {
    OptionsViewController::viewDidLoad();
    // As the container's delegate the screen hears about moves through willMoveToPosition, which
    // keeps isLeftActive_ current. The flag starts as false, so the menu counts as closed until
    // the first move is reported.
    if (auto reveal = revealViewController())
        reveal->setDelegate(
            std::dynamic_pointer_cast<ui::SlideOutViewControllerDelegate>(shared_from_this()));
    isLeftActive_ = false;
}

void OptionsViewController_iPad::selectCellAtIndex(int row) {
    OptionsViewController::selectCellAtIndex(row);
    // The flag says the menu is open, so the toggle closes it; without this check a toggle would
    // open a closed menu.
    if (isLeftActive_) {
        if (auto reveal = revealViewController()) reveal->revealToggle(true);
    }
    const auto key = keyAtIndex(row);
    if (key == kLanguageKey) {
        if (auto nav = navigationController())
            nav->pushViewController(
                LanguageViewController_iPad::create(LanguageViewController_iPad::kLayoutName),
                true);
    } else if (key == kSupportKey) {
        sendMail();
    }
}

void OptionsViewController_iPad::willMoveToPosition(ui::SlideOutViewController&,
                                                    ui::FrontViewPosition position) {
    // At Right the front view has been moved aside to uncover the menu on the left; any other
    // position counts as not active.
    isLeftActive_ = position == ui::FrontViewPosition::Right;
}
