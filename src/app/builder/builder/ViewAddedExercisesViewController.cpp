/*
 * Runs the chosen-list screen, where entries can be reordered, retimed, deleted and finally
 * started as a workout. Rows report through the cell delegate calls; each edit is applied to
 * lessons_ first and then sent as a whole list to the screen's own delegate. Starting splits the
 * entries into timed single exercises, has their files downloaded and then calls
 * goToReatimeViewControllerWithLessons, which the two forms answer differently: the phone pushes a
 * player, the tablet gives the steps to its delegate and closes. Both forms run the base
 * viewDidLoad before their own styling and stop if it found no table.
 */
#include "app/builder/builder/ViewAddedExercisesViewController.h"

#include <algorithm>
#include <cstdio>

#include "app/builder/BuilderFont.h"
#include "app/builder/BuilderScreens.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/GeneralUtils.h"
#include "app/core/Localization.h"
#include "app/core/RealtimeLesson.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/workouts/DownloadFileManager.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SpanLabel.h"

namespace {
constexpr std::uint64_t kSecondsPerDay = 86400;
constexpr const char* kCellLineColor = "#e9e9ec";

std::string addedText(const char* key) {
    return Localization::instance()->stringWithKey(key);
}

void addBottomLine(ui::TableViewCell& cell) {
    // Half a point at scale 2 is one pixel, the same thickness as a full point at scale 1. A cell
    // 70 high gets its line at y = 69.5.
    const double height = ui::Device::current().scale() == 2.0 ? 0.5 : 1.0;
    const gfx::Rect b = cell.bounds();
    auto line = std::make_shared<ui::Label>(gfx::Rect{0, b.height() - height, b.width(), height});
    line->setBackgroundColor(UIColorCustomColor::colorWithHex(kCellLineColor));
    // The line is measured from the cell's size at loading; the mask keeps it full width and at
    // the bottom when the table resizes the cell.
    line->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                              ui::Autoresizing::FlexibleTopMargin);
    cell.addSubview(line);
}
}  // namespace

ViewAddedExercisesViewController::ViewAddedExercisesViewController(std::string nibName,
                                                                   const ChosenList& lessons)
    : BaseViewController(std::move(nibName)), lessons_(lessons) {}

// Flattens the entries, in list order, into two parallel lists: the exercises whose files are
// needed and the timed steps to play. One unknown exercise id fails the whole call, so a caller
// never gets a partial workout.
base::Result<ViewAddedExercisesViewController::Workout>
ViewAddedExercisesViewController::workoutForLessons(const ChosenList& lessons) {
    Workout out;
    for (const auto& entry : lessons) {
        const TableLesson& table = entry->tableLesson();
        const auto ids = base::text::split(table.lessonFitnessIds(), ";");
        // The entry's time is shared equally in whole seconds: 300 seconds over 4 exercises give
        // 75 each, and 100 over 3 give 33 each with the last second dropped. The max avoids a
        // division by zero for a lesson that counts no exercises.
        const std::uint64_t share =
            entry->duration() / std::max<std::uint64_t>(1, table.fitnessLessonsCount());
        for (const auto& id : ids) {
            FitnessLesson exercise = FitnessLesson::fitnessLessonById(id);
            // A missing exercise would silently shorten the workout.
            if (!exercise)
                return base::Error::withDescription(
                    RealtimeLessonsGroupViewController::kErrorDomain,
                    RealtimeLessonsGroupViewController::kMissingExerciseError,
                    "exercise '" + id + "' of '" + table.lessonTitle() + "' is missing");
            out.exercises.push_back(exercise);
            out.steps.emplace_back(exercise.realtimeLesson(), share);
        }
    }
    return out;
}

std::string ViewAddedExercisesViewController::totalTimeText(std::uint64_t seconds) {
    // From one day up the hours are written out here and run past 23: 86400 gives 24:00:00 and
    // 90061 gives 25:01:01.
    if (seconds < kSecondsPerDay) return GeneralUtils::timeToStringWithHours(seconds);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
    return buffer;
}

void ViewAddedExercisesViewController::bindOutlets(ui::OutletBinder& b) {
    b.outlet("tableView", tableView_);
    b.outlet("lbLessonsCount", lbLessonsCount_);
    b.outlet("lbLessonsTime", lbLessonsTime_);
    // The outlets marked false may be missing from a layout, so their uses test for null. The
    // count and time labels are used without a test once the table is there, so a layout with the
    // table must have them too.
    b.outlet("btnBegin", btnBegin_, false);
    b.outlet("lbBegin", lbBegin_, false);
    b.outlet("imageStart", imageStart_, false);
    b.outlet("btnSaveWorkout", btnSaveWorkout_, false);
    b.action("didBegin", this, &ViewAddedExercisesViewController::didBegin);
    b.action("didSave", this, &ViewAddedExercisesViewController::didSave);
}

void ViewAddedExercisesViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (!tableView_) return;  // the layout failed to load: its placeholder says why
    auto self = base::sharedFrom(this);
    if (btnSaveWorkout_) btnSaveWorkout_->setAlpha(0);
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    // A row tap ends the minutes editing.
    tableView_->setAllowsSelectionDuringEditing(true);
    if (lbBegin_) {
        lbBegin_->setText(DXULocalizationManager::shared()->localizedStringForKey(kBeginKey));
        lbBegin_->setTextColor(gfx::Color::white());
        lbBegin_->setHighlightedTextColor(gfx::Color::lightGray());
        lbBegin_->setTextAlignment(gfx::TextAlignment::Left);
    }
    lbLessonsCount_->setNumberOfLines(0);
    lbLessonsCount_->setTextAlignment(gfx::TextAlignment::Right);
    lbLessonsTime_->setNumberOfLines(0);
    lbLessonsTime_->setTextAlignment(gfx::TextAlignment::Left);
    if (btnBegin_) {
        btnBegin_->setBackgroundColor(UIColorCustomColor::startButtonColor());
        // These two handlers light and dim the caption, which is a separate label and not the
        // button's own title. A release inside the button is handled by didBegin, which dims the
        // caption itself.
        btnBegin_->addTarget(
            self, [this](auto&) { buttonTouchDown(); }, ui::ControlEvent::TouchDown);
        btnBegin_->addTarget(
            self, [this](auto&) { buttonTouchCancel(); }, ui::ControlEvent::TouchUpOutside);
    }
    // The list stays in editing mode for as long as it is shown, which is what brings out each
    // row's delete mark and grip.
    tableView_->setEditing(true, true);
    const double size = ui::Device::current().isPad() ? 20 : 16;
    const ui::SpanLabel::Style plain{builderFont(UIFontMyFont::HelveticaNeue(size), size),
                                     UIColorCustomColor::textLikeBlackColor()};
    // The default styles have to be in place before updateAddedLessons, which adds only the style
    // of the number.
    lbLessonsCount_->setDefaultStyle(plain);
    lbLessonsTime_->setDefaultStyle(plain);
    updateAddedLessons();
}

void ViewAddedExercisesViewController::buttonTouchDown() {
    if (lbBegin_) lbBegin_->setHighlighted(true);
}

void ViewAddedExercisesViewController::buttonTouchCancel() {
    if (lbBegin_) lbBegin_->setHighlighted(false);
}

gfx::Font ViewAddedExercisesViewController::fontForLessonCount() const {
    return builderFont(UIFontMyFont::HelveticaNeue(10), 10);
}

// Recounts from lessons_ each time instead of keeping a running total, so it has to be called
// after any change to the count or a duration. A reorder changes neither.
void ViewAddedExercisesViewController::updateAddedLessons() {
    std::uint64_t total = 0;
    for (const auto& entry : lessons_) total += entry->duration();
    // The number is black for an empty list and takes the added colour from the first entry on.
    const ui::SpanLabel::Style number{
        fontForLessonCount(), lessons_.empty() ? UIColorCustomColor::textLikeBlackColor()
                                               : UIColorCustomColor::colorWithHex(kAddedColor)};
    // The name has to match the span class in the markup below, or the number would not pick up
    // this style.
    lbLessonsCount_->setStyle("number", number);
    lbLessonsTime_->setStyle("number", number);
    lbLessonsCount_->setMarkup(addedText(kAddedLessonKey) + " <span class='number'>" +
                               std::to_string(lessons_.size()) + "</span>");
    lbLessonsTime_->setMarkup(addedText(kLessonsTimeKey) + " <span class='number'>" +
                              totalTimeText(total) + "</span>");
    subClassMethod();
}

void ViewAddedExercisesViewController::didSave() {}

void ViewAddedExercisesViewController::didBegin() {
    buttonTouchCancel();
    // An empty list starts nothing, so the player is never opened with no steps.
    if (lessons_.empty()) return;
    auto workout = workoutForLessons(lessons_);
    if (!workout) {
        LOG_ERROR("builder: workout refused: {}", workout.error().description());
        RealtimeLessonsGroupViewController::showRefusal(workout.error());
        return;
    }
    // Only the steps are moved out; the exercises stay in the result for the download call below.
    auto steps = std::move(workout->steps);
    DownloadFileManager::sharedManager()->downloadFilesForLessons(
        workout->exercises,
        base::bindWeak(this,
                       [steps](ViewAddedExercisesViewController& self) {
                           self.goToReatimeViewControllerWithLessons(steps);
                       }),
        [] {});
}

// Reaches only the rows on screen; rows that scroll in later get the same call from
// cellForRowAtIndexPath.
void ViewAddedExercisesViewController::updateCellForEdit(bool editable) {
    for (const auto& cell : tableView_->visibleCells())
        if (auto row = std::dynamic_pointer_cast<ViewAddedCell>(cell))
            row->updateWithEditable(editable);
}

int ViewAddedExercisesViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(lessons_.size());
}

std::shared_ptr<ui::TableViewCell> ViewAddedExercisesViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<ViewAddedCell>(
        table.dequeueReusableCellWithIdentifier(ViewAddedCell::kReuseIdentifier));
    // The delegate, selection colour and line are set once, when a cell is loaded. Doing this for
    // reused cells too would add another line on each reuse.
    if (!cell) {
        cell = loadBuilderCell<ViewAddedCell>(cellNibName());
        cell->setDelegate(std::dynamic_pointer_cast<ViewAddedCellDelegate>(shared_from_this()));
        cell->setAccessoryType(ui::TableViewCell::Accessory::None);
        setSelectedBackgroundColor(*cell, kCellLineColor);
        addBottomLine(*cell);
    }
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < lessons_.size())
        cell->updateWithItem(*lessons_[ip.row]);
    cell->updateWithEditable(table.isEditing());
    return cell;
}

// The table has already moved the row on screen, so only the list is changed here and no reload is
// asked for.
void ViewAddedExercisesViewController::moveRowAtIndexPath(ui::TableView&, const ui::IndexPath& from,
                                                          const ui::IndexPath& to) {
    const auto size = static_cast<int>(lessons_.size());
    if (from.row < 0 || from.row >= size || to.row < 0 || to.row >= size) return;
    // The entry is held before the erase, which would otherwise drop it. Moving row 0 to 2 in A,
    // B, C leaves B, C and then inserts at 2, giving B, C, A; the target index counts in the list
    // after removal, so the last row is a valid place.
    auto entry = lessons_[from.row];
    lessons_.erase(lessons_.begin() + from.row);
    lessons_.insert(lessons_.begin() + to.row, entry);
    tellDelegate();
}

ui::TableViewEditingStyle ViewAddedExercisesViewController::editingStyleForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&) {
    // No delete control from the table itself: the row's own mark does that work through
    // addedLessonCelliPhoneDidDelete.
    return ui::TableViewEditingStyle::None;
}

void ViewAddedExercisesViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                               const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, false);
    // Any open time field is closed first, since its end-of-editing call still needs its row; then
    // the extra scroll room is taken away.
    updateCellForEdit(false);
    tableView_->setContentInset({});
}

// The row is looked up at the moment of each event and not stored in the cell, because moves,
// deletes and reuse would make a stored number stale. No value means the cell is not in the table
// now.
std::optional<ui::IndexPath> ViewAddedExercisesViewController::rowOf(ViewAddedCell& cell) {
    return tableView_->indexPathForCell(
        std::static_pointer_cast<ui::TableViewCell>(cell.shared_from_this()));
}

// Passes the full list after each edit; with no delegate left, the edit stays on this screen.
void ViewAddedExercisesViewController::tellDelegate() {
    if (auto d = delegate_.lock()) d->viewAddedLessonsUpdateSelectedLessons(lessons_);
}

void ViewAddedExercisesViewController::addedLessonCelliPhoneDidBeginEditing(ViewAddedCell& cell) {
    auto& device = ui::Device::current();
    // A tablet on system 7 or later gets 280, a phone there 220. The room has to be added before
    // the scroll, or the last rows could not reach the middle.
    double inset = device.isPad() ? 260 : 200;
    if (device.systemVersionNumber() >= 7.0) inset += 20;
    tableView_->setContentInset({0, 0, inset, 0});
    if (auto ip = rowOf(cell))
        tableView_->scrollToRowAtIndexPath(*ip, ui::TableViewScrollPosition::Middle, true);
}

void ViewAddedExercisesViewController::addedLessonCelliPhoneDidEndEditingWithSeconds(
    ViewAddedCell& cell, std::uint64_t seconds) {
    auto ip = rowOf(cell);
    // A negative row turns into a huge unsigned number in the cast, so this one comparison rejects
    // it as well.
    if (ip && !lessons_.empty() && static_cast<std::size_t>(ip->row) < lessons_.size()) {
        auto& entry = lessons_[ip->row];
        // A new entry with the same lesson takes the slot instead of the old one being changed, so
        // anyone still holding the old entry keeps its old time.
        entry = TableTimedLesson::tableTimedLessonWithTableLesson(entry->tableLesson(), seconds);
        tellDelegate();
    }
    tableView_->setContentInset({});
    if (ip) tableView_->scrollToRowAtIndexPath(*ip, ui::TableViewScrollPosition::Middle, true);
    updateAddedLessons();
}

void ViewAddedExercisesViewController::addedLessonCelliPhoneDidDelete(ViewAddedCell& cell) {
    auto ip = rowOf(cell);
    if (!ip || ip->row < 0 || static_cast<std::size_t>(ip->row) >= lessons_.size()) return;
    // The list shrinks before the table is told, because the table asks numberOfRowsInSection
    // again and the answer must already match the removed row.
    lessons_.erase(lessons_.begin() + ip->row);
    if (lessons_.empty())
        tableView_->reloadData();
    else
        tableView_->deleteRowsAtIndexPaths({*ip}, ui::TableViewRowAnimation::Fade);
    tellDelegate();
    updateAddedLessons();
}

// ---- phone ----

std::shared_ptr<ViewAddedExercisesViewController_iPhone>
ViewAddedExercisesViewController_iPhone::create(const std::string& nibName,
                                                const ChosenList& lessons) {
    // The phone picks the layout variant for its screen here, while the tablet's create uses the
    // name as given.
    return std::make_shared<ViewAddedExercisesViewController_iPhone>(
        ui::Device::current().layoutName(nibName), lessons);
}

void ViewAddedExercisesViewController_iPhone::viewDidLoad() {
    ViewAddedExercisesViewController::viewDidLoad();
    if (!tableView()) return;
    // The base has already made this button transparent; it is also moved to the back and made
    // deaf to touches, so it cannot catch taps meant for what lies over it.
    if (auto save = btnSaveWorkout()) {
        view()->sendSubviewToBack(save);
        save->setUserInteractionEnabled(false);
    }
    if (!btnBegin_ || !lbBegin_) return;
    lbBegin_->setFont(builderFont(UIFontMyFont::HelveticaNeue(19), 19));
    // Must follow the font, as the fitted size is what the placing below is computed from.
    lbBegin_->sizeToFit();
    const gfx::Rect b = btnBegin_->frame();
    const gfx::Size label = lbBegin_->frame().size;
    const gfx::Size icon = imageStart_ ? imageStart_->frame().size : gfx::Size{0, 0};
    // The caption is shifted right by half an icon to make room. With a button 320 wide, a caption
    // of 100 and an icon of 20, the caption starts at 120 and the icon at 90, leaving a gap of 10.
    // Without an icon the caption is simply centred, at 110.
    const double x = (b.width() - label.width + icon.width) / 2;
    lbBegin_->setFrame({x, b.y() + (b.height() - label.height) / 2, label.width, label.height});
    if (imageStart_)
        imageStart_->setFrame({x - 1.5 * icon.width, b.y() + (b.height() - icon.height) / 2,
                               icon.width, icon.height});
}

// The same 16 points as the phone's plain text around it, so the number stands out by weight and
// colour, not size.
gfx::Font ViewAddedExercisesViewController_iPhone::fontForLessonCount() const {
    return builderFont(UIFontMyFont::HelveticaNeueBold(16), 16);
}

void ViewAddedExercisesViewController_iPhone::goToReatimeViewControllerWithLessons(
    const std::vector<RealtimeTimedLesson>& lessons) {
    pushBuiltWorkoutPlayer(navigationController(), lessons);
}

// ---- tablet ----

std::shared_ptr<ViewAddedExercisesViewController_iPad>
ViewAddedExercisesViewController_iPad::create(const std::string& nibName,
                                              const ChosenList& lessons) {
    return std::make_shared<ViewAddedExercisesViewController_iPad>(nibName, lessons);
}

void ViewAddedExercisesViewController_iPad::bindOutlets(ui::OutletBinder& b) {
    ViewAddedExercisesViewController::bindOutlets(b);
    b.outlet("backgroundView", backgroundView_, false);
    b.outlet("contentView", contentView_, false);
    b.outlet("lbTitle", lbTitle_, false);
    b.outlet("lbTopFon", lbTopFon_, false);
    b.outlet("lbCornet", lbCornet_, false);
    b.outlet("btnStart", btnStart_, false);
    b.outlet("lbStart", lbStart_, false);
    b.action("didClose", this, &ViewAddedExercisesViewController_iPad::didClose);
}

void ViewAddedExercisesViewController_iPad::viewDidLoad() {
    ViewAddedExercisesViewController::viewDidLoad();
    if (!tableView()) return;
    // The panel's own view is left without a colour so that the catalogue shows through the 0.6
    // black layer around the content.
    view()->setBackgroundColor(std::nullopt);
    if (lbCornet_) {
        lbCornet_->setText("");
        lbCornet_->setBackgroundColor(gfx::Color::white());
    }
    if (backgroundView_) {
        backgroundView_->setBackgroundColor(gfx::Color::black());
        backgroundView_->setAlpha(0.6);
        // It sends nothing: it only keeps taps off the catalogue under the panel.
        backgroundView_->setEnabled(false);
    }
    if (contentView_) {
        contentView_->setAlpha(1);
        contentView_->setBackgroundColor(gfx::Color::white());
        contentView_->setCornerRadius(5);
        contentView_->setClipsToBounds(true);
    }
    if (lbTitle_) lbTitle_->setText(base::text::capitalized(addedText("txt_viewAddedTitle")));
    if (lbTopFon_) {
        lbTopFon_->setBackgroundColor(UIColorCustomColor::myGreenColor());
        lbTopFon_->setAlpha(1);
        lbTopFon_->setCornerRadius(5);
    }
    const std::string start = base::text::capitalized(addedText("txt_start"));
    if (btnStart_) {
        btnStart_->setTitle(start, ui::ControlState::Normal);
        // Asked of the button's parent, since the stacking order belongs to the view that holds
        // it.
        btnStart_->superview()->bringSubviewToFront(btnStart_);
    }
    if (lbStart_) lbStart_->setText(start);
    // The icon just left of the start button's caption.
    if (btnStart_ && imageStart_) {
        // Only x moves. With the button at 300 and an icon 20 wide the icon goes to 275 and ends 5
        // short of the button.
        gfx::Rect icon = imageStart_->frame();
        icon.origin.x = btnStart_->frame().minX() - 5 - icon.width();
        imageStart_->setFrame(icon);
    }
}

void ViewAddedExercisesViewController_iPad::viewWillLayoutSubviews() {
    ViewAddedExercisesViewController::viewWillLayoutSubviews();
    auto table = tableView();
    if (!table || !btnStart_) return;
    // Measured from the start button each time, so turns never wear the list down.
    gfx::Rect frame = table->frame();
    // The room runs from the table's top to the button's top: with these at 100 and 700, 600 is
    // passed in, and the height that comes back ends on a whole row. The table's top and width
    // stay as they are.
    frame.size.height = table->heightEndingOnWholeRow(btnStart_->frame().minY() - frame.minY());
    table->setFrame(frame);
}

gfx::Font ViewAddedExercisesViewController_iPad::fontForLessonCount() const {
    return builderFont(UIFontMyFont::HelveticaNeueBold(20), 20);
}

// The panel does not open the player itself. It hands over the steps first and asks to be closed
// second; the local strong pointer keeps the delegate alive across both calls. Without a delegate
// nothing starts.
void ViewAddedExercisesViewController_iPad::goToReatimeViewControllerWithLessons(
    const std::vector<RealtimeTimedLesson>& lessons) {
    auto d = delegate().lock();
    if (!d) return;
    d->viewAddedDismissWithRealTimeLessons(lessons);
    d->viewAddedDidClose();
}

void ViewAddedExercisesViewController_iPad::didClose() {
    // Edits were already sent one by one as they were made, so closing has nothing left to pass
    // on.
    if (auto d = delegate().lock()) d->viewAddedDidClose();
}
