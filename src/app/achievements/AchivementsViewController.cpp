/*
 * Shows the achievements as a table in sections and opens a popup for a reached one. viewDidLoad()
 * wires the menu controls and the table, then fills two maps keyed by table section index, one
 * with the sections and one with their items. The table callbacks read these maps, so both must be
 * filled before reloadData(). Headers, row counts, cells and taps find their items through
 * itemsOfSection(), which lets a missing section count as empty. A tap on a reached row leads to
 * showCompleteAchivement(), where the phone and tablet subclasses build their own popup and hand
 * it to presentPopup().
 */
#include "app/achievements/AchivementsViewController.h"

#include <cstdio>

#include "app/achievements/AchivementCell.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Localization.h"
#include "app/look/MenuBarButton.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/SwipeGestureRecognizer.h"

namespace {
constexpr double kTitleInset = 15;
constexpr const char* kInProgressColor = "#bbbcc5";
constexpr const char* kSeparatorColor = "#e9e9ec";

std::string capitalizedText(const char* key) {
    return base::text::capitalized(Localization::instance()->stringWithKey(key));
}

// A font lookup can come back without a font; the view then keeps the one it has.
template <class T>
void setFont(T& view, const std::optional<gfx::Font>& font) {
    if (font) view.setFont(*font);
}
}  // namespace

void AchivementsViewController::bindOutlets(ui::OutletBinder& b) {
    b.outlet("tableView", tableView_);
}

void AchivementsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(capitalizedText(kTitleKey));
    setupMenuControl();
    // The layout may leave the outlet unset, so the table is guarded here and at the reload, while
    // the data is loaded either way.
    if (tableView_) {
        // shared_from_this() gives a pointer to a base type, so it is cast back to this class,
        // which implements both table interfaces.
        auto self = std::dynamic_pointer_cast<AchivementsViewController>(shared_from_this());
        tableView_->setDataSource(self);
        tableView_->setDelegate(self);
        // The table gets no separator colour because cellForRowAtIndexPath() draws a line of its
        // own in each cell.
        tableView_->setSeparatorColor(std::nullopt);
        // Registration has to come before reloadData(), since cells are then dequeued by this
        // identifier.
        AchivementCell::registerClass();
        tableView_->registerNib(cellNibName(), kCellIdentifier);
    }
    auto manager = AchivementManager::instance();
    tableSections_ = manager->sectionsByIndex();
    // The items are grouped from the section map just read, so both maps use the same indexes and
    // a header matches the rows under it.
    tableAchivements_ = manager->achivementsByIndexWithSections(tableSections_);
    if (tableView_) tableView_->reloadData();
    DXQVCManager::defaultManager()->trackEvent(kDXCRMPageViewEventId, std::nullopt,
                                               {{"title", "Achievements"}});
}

void AchivementsViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    DXEventTracker::trackScreen(kScreenName);
}

void AchivementsViewController::leftButtonPressed(const std::shared_ptr<ui::Button>&) {
    if (auto nav = navigationController()) (void)nav->popToRootViewControllerAnimated(true);
}

// Climbs the chain of parents and returns the nearest slide-out container, or null when this
// screen isn't inside one. The search starts at the parent, not at this screen.
std::shared_ptr<ui::SlideOutViewController> AchivementsViewController::revealViewController()
    const {
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(p)) return reveal;
    return nullptr;
}

// The menu button in the bar, the container's pan on the bar, and swipes that open the menu
// (right) or its other side (left).
void AchivementsViewController::setupMenuControl() {
    // The container can be null here: the pan is then skipped, but the button and swipes are still
    // installed. Their handlers hold the container weakly, so controls owned by this screen don't
    // keep its ancestor alive.
    auto reveal = revealViewController();
    if (reveal) {
        if (auto nav = navigationController())
            nav->navigationBar()->addGestureRecognizer(reveal->panGestureRecognizer());
    }
    navigationItem()->setLeftBarButtonItem(MenuBarButton::make(
        shared_from_this(), gfx::Color::white(),
        base::bindWeak(reveal, [](ui::SlideOutViewController& r) { r.revealToggle(true); })));

    // The base screen's right swipe (back, nothing at the root) takes the toggle as well: a
    // second right swipe on the same view would never be reached.
    std::shared_ptr<ui::SwipeGestureRecognizer> right;
    for (const auto& g : view()->gestureRecognizers()) {
        auto swipe = std::dynamic_pointer_cast<ui::SwipeGestureRecognizer>(g);
        if (swipe && swipe->direction() == ui::SwipeGestureRecognizer::Direction::Right) {
            right = swipe;
            break;
        }
    }
    // When no right swipe exists yet, one is made and attached, so the code below has a recognizer
    // to add the toggle to in both cases.
    if (!right) {
        right = std::make_shared<ui::SwipeGestureRecognizer>();
        right->setDirection(ui::SwipeGestureRecognizer::Direction::Right);
        view()->addGestureRecognizer(right);
    }
    right->addTarget(shared_from_this(), base::bindWeak(reveal, [](ui::SlideOutViewController& r) {
                         r.revealToggle(true);
                     }));
    auto left = std::make_shared<ui::SwipeGestureRecognizer>();
    left->setDirection(ui::SwipeGestureRecognizer::Direction::Left);
    left->addTarget(shared_from_this(), base::bindWeak(reveal, [](ui::SlideOutViewController& r) {
                        r.rightRevealToggle(true);
                    }));
    view()->addGestureRecognizer(left);
}

// Uses find() so that asking for an unknown section adds no entry to the map. The pointer refers
// into tableAchivements_ and is valid only while that entry stays in place.
const std::vector<AchivementDO>* AchivementsViewController::itemsOfSection(int section) const {
    auto it = tableAchivements_.find(section);
    return it == tableAchivements_.end() ? nullptr : &it->second;
}

int AchivementsViewController::numberOfSectionsInTableView(ui::TableView&) {
    // The table asks for sections 0 to size - 1, so the map keys have to be those indexes: three
    // sections need the keys 0, 1 and 2.
    return static_cast<int>(tableSections_.size());
}

int AchivementsViewController::numberOfRowsInSection(ui::TableView&, int section) {
    const auto* items = itemsOfSection(section);
    return items ? static_cast<int>(items->size()) : 0;
}

// The cases are sectionID values, as sectionType() is that ID cast to int; they are not positions
// in the table.
gfx::Color AchivementsViewController::sectionColor(int sectionType) {
    switch (sectionType) {
        case 0:
            return UIColorCustomColor::myOrangeColor();
        case 1:
            return UIColorCustomColor::myGreenColor();
        case 2:
            return UIColorCustomColor::myBlueColor();
        default:
            return gfx::Color::black();
    }
}

std::shared_ptr<ui::View> AchivementsViewController::viewForHeaderInSection(ui::TableView& table,
                                                                            int section) {
    // An index without a section gives an empty object. The header is still built, with no title,
    // a reached count of 0 and the default colour, which the type -1 selects.
    auto found = tableSections_.find(section);
    const AchivementSection stored =
        found == tableSections_.end() ? AchivementSection() : found->second;
    const double width = table.bounds().size.width;
    const gfx::Color color = sectionColor(stored ? stored.sectionType() : -1);

    auto header = std::make_shared<ui::View>(gfx::Rect{0, 0, width, kHeaderHeight});
    header->setBackgroundColor(UIColorCustomColor::achivementHeaderColor());
    auto title =
        std::make_shared<ui::Label>(gfx::Rect{kTitleInset, 0, width - kTitleInset, kHeaderHeight});
    title->setTextAlignment(gfx::TextAlignment::Left);
    setFont(*title, UIFontMyFont::HelveticaNeueLight(17));
    title->setTextColor(color);
    title->setBackgroundColor(std::nullopt);
    title->setText(stored ? stored.sectionTitle() : std::string());
    header->addSubview(title);

    // The count label takes the right half less the inset: at a width of 320 it runs from x 160 to
    // 305, leaving the same 15 points free on the right as the title has on the left.
    auto count = std::make_shared<ui::Label>(
        gfx::Rect{width / 2, 0, width / 2 - kTitleInset, kHeaderHeight});
    count->setTextAlignment(gfx::TextAlignment::Right);
    setFont(*count, UIFontMyFont::HelveticaNeue(17));
    count->setTextColor(color);
    count->setBackgroundColor(std::nullopt);
    // The first number is counted from the stored section and the second from the rows loaded for
    // the table, so 3 reached items in a section of 8 rows give "3/8".
    const auto reached = stored ? stored.numberOfComplitedAchivements() : 0;
    count->setText(std::to_string(reached) + "/" +
                   std::to_string(numberOfRowsInSection(table, section)));
    header->addSubview(count);
    return header;
}

// Cells are reused, so whatever depends on the row or the device is set again on each call rather
// than only when a cell is new.
std::shared_ptr<ui::TableViewCell> AchivementsViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<AchivementCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier, ip));
    const auto* items = itemsOfSection(ip.section);
    // A cell of another type becomes null in the cast above, and a row past the loaded items
    // returns its cell without further setup.
    if (!cell || !items || ip.row >= static_cast<int>(items->size())) return cell;
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    cell->setAccessoryType(ui::TableViewCell::Accessory::None);

    const bool pad = ui::Device::current().isPad();
    // The separator starts where the title does; without a title outlet it starts at the cell's
    // left edge.
    double titleX = 0;
    if (auto& title = cell->lbTitle()) {
        title->setTextAlignment(gfx::TextAlignment::Left);
        title->setTextColor(UIColorCustomColor::textLikeBlackColor());
        setFont(*title, UIFontMyFont::HelveticaNeueLight(pad ? 16 : 13));
        title->setNumberOfLines(0);
        titleX = title->frame().origin.x;
    }
    if (auto& note = cell->lbInProgress()) {
        note->setTextAlignment(gfx::TextAlignment::Center);
        setFont(*note, UIFontMyFont::HelveticaNeueLight(pad ? 15 : 12));
        note->setTextColor(UIColorCustomColor::colorWithHex(kInProgressColor));
        note->setText(capitalizedText(kInProgressKey));
    }

    // One separator per cell, made on first use and hidden under the section's last row.
    auto content = cell->contentView();
    auto line = content->viewWithTag(AchivementCell::kSeparatorTag);
    if (!line) {
        // One device pixel expressed in points: a scale of 2 gives 0.5, so in a cell 70 points
        // high the line sits at y 69.5.
        const double h = 1.0 / ui::Device::current().scale();
        const auto size = cell->bounds().size;
        line =
            std::make_shared<ui::View>(gfx::Rect{titleX, size.height - h, size.width - titleX, h});
        line->setTag(AchivementCell::kSeparatorTag);
        line->setBackgroundColor(UIColorCustomColor::colorWithHex(kSeparatorColor));
        content->addSubview(line);
    }
    // Set on each call because a reused cell may have been the last row before. With 5 items, row
    // 4 gets alpha 0 and rows 0 to 3 get 1.
    line->setAlpha(ip.row == static_cast<int>(items->size()) - 1 ? 0 : 1);

    const AchivementDO& item = (*items)[static_cast<std::size_t>(ip.row)];
    // The colour follows the item's own section type instead of the table index, so it stays right
    // if sections are ordered differently.
    cell->updateWithAchivement(item, sectionColor(item.achivementSectionType()));
    return cell;
}

void AchivementsViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    const auto* items = itemsOfSection(ip.section);
    // The row is checked at both ends before it is cast to an unsigned index, where a negative
    // value would turn into a huge one.
    if (!items || ip.row < 0 || ip.row >= static_cast<int>(items->size())) return;
    const AchivementDO& item = (*items)[static_cast<std::size_t>(ip.row)];
    // Rows still in progress ignore the tap.
    if (item.achivementIsComplite()) showCompleteAchivement(item);
}

void AchivementsViewController::presentPopup(
    const std::shared_ptr<NewAchivementViewController>& popup) {
    // Delegate and host are set before the popup is presented, so it has both from the moment it
    // appears.
    popup->setDelegate(std::dynamic_pointer_cast<AchivementsViewController>(shared_from_this()));
    popup->setPopupHost(shared_from_this());
    ui::PopupPresenter::presentPopupViewController(shared_from_this(), popup,
                                                   ui::PopupAnimation::Fade);
}

// Phone

std::shared_ptr<AchivementsViewController_iPhone> AchivementsViewController_iPhone::create(
    const std::string& nibName) {
    return std::make_shared<AchivementsViewController_iPhone>(nibName);
}

// The layout name is resolved while constructing the base, which takes it as its only argument.
AchivementsViewController_iPhone::AchivementsViewController_iPhone(const std::string& nibName)
    : AchivementsViewController(
          ui::Device::current().layoutName(nibName, ui::Device::TabletLayout::Tall)) {}

// The popup gets its own wrapper around the same underlying object, so it doesn't hold a reference
// into this screen's item lists.
void AchivementsViewController_iPhone::showCompleteAchivement(const AchivementDO& achivement) {
    presentPopup(NewAchivementViewController_iPhone::create(
        NewAchivementViewController::kIPhoneNibName,
        std::make_shared<AchivementDO>(achivement.object())));
}

// Tablet

std::shared_ptr<AchivementsViewController_iPad> AchivementsViewController_iPad::create(
    const std::string& nibName) {
    return std::make_shared<AchivementsViewController_iPad>(nibName);
}

// Unlike the phone, the tablet passes the layout name on unchanged.
AchivementsViewController_iPad::AchivementsViewController_iPad(const std::string& nibName)
    : AchivementsViewController(nibName) {}

// Same steps as on the phone, with the tablet's popup class and layout.
void AchivementsViewController_iPad::showCompleteAchivement(const AchivementDO& achivement) {
    presentPopup(NewAchivementViewController_iPad::create(
        NewAchivementViewController::kIPadNibName,
        std::make_shared<AchivementDO>(achivement.object())));
}
