/*
 * Shows a ready workout with its exercise list and starts it. The base class fills the views from
 * lessonGroup_ in viewDidLoad; the phone or tablet subclass then calls styleForDevice, which sets
 * fonts and calls the subclass's updateTableViewFrame to fit the list under the description.
 * tableData_ backs the rows, the exercise count and the tablet's selection. Starting turns the
 * group into timed steps, validates them, downloads their files and then hands them to the
 * subclass, which opens a player or tells its delegate.
 */
#include "app/builder/readyworkout/WorkoutViewController.h"

#include <algorithm>

#include "app/builder/BuilderFont.h"
#include "app/builder/BuilderScreens.h"
#include "app/builder/readyworkout/WorkoutCell.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/FitnessLesson.h"
#include "app/core/Localization.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonInfo.h"
#include "app/core/RealtimeTableLesson.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/workouts/DownloadFileManager.h"
#include "app/workouts/ExerciseViewController.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SpanLabel.h"

namespace {

std::string workoutText(const char* key) {
    return Localization::instance()->stringWithKey(key);
}

// Erases each exact tag until none is left, so "<span class='bigger'>Abs</span> 10" becomes "Abs
// 10". Other markup, or the same span with different quotes, stays in the text.
std::string withoutMarkup(std::string title) {
    for (const std::string tag : {"<span class='bigger'>", "</span>"})
        for (auto at = title.find(tag); at != std::string::npos; at = title.find(tag))
            title.erase(at, tag.size());
    return title;
}

// Caption and icon centred together on the start control.
void centreStartCaption(ui::Button& button, ui::Label& caption, ui::ImageView* icon) {
    // The caption must be measured first, as its fitted size drives both positions.
    caption.sizeToFit();
    const gfx::Rect b = button.frame();
    const gfx::Size label = caption.frame().size;
    const gfx::Size image = icon ? icon->frame().size : gfx::Size{0, 0};
    // With a button 300 wide, a caption of 100 and an icon of 20, the caption starts at (300 - 100
    // + 20) / 2 = 110 and the icon at 110 - 30 = 80. The icon ends at 100, which leaves a gap of
    // half its width. Without an icon the caption is simply centred.
    const double x = (b.width() - label.width + image.width) / 2;
    caption.setFrame({x, b.y() + (b.height() - label.height) / 2, label.width, label.height});
    if (icon)
        icon->setFrame({x - 1.5 * image.width, b.y() + (b.height() - image.height) / 2, image.width,
                        image.height});
}

}  // namespace

// Turns the group's sorted slots into player steps, all or nothing: the first slot whose exercise
// is missing or unknown to FitnessLesson ends the conversion with an error naming its index. A
// group with no slots gives an empty list, not an error.
base::Result<std::vector<RealtimeTimedLesson>> WorkoutViewController::timedLessonsOf(
    const RealtimeLessonsGroup& group) {
    std::vector<RealtimeTimedLesson> steps;
    for (const auto& slot : group.sortedRealtimeItems()) {
        RealtimeLesson exercise = slot.realtimeLesson();
        if (!exercise || !FitnessLesson::fitnessLessonById(exercise.id()))
            return base::Error::withDescription(
                RealtimeLessonsGroupViewController::kErrorDomain,
                RealtimeLessonsGroupViewController::kMissingExerciseError,
                "slot " + std::to_string(slot.index()) + " has no exercise");
        // A missing duration counts as 0, and a negative one is raised to 0 before the cast. Cast
        // directly, -5 would wrap to 18446744073709551611 seconds.
        const auto seconds = std::max<std::int64_t>(0, slot.duration().value_or(0));
        steps.emplace_back(exercise, static_cast<std::uint64_t>(seconds), slot.index());
    }
    return steps;
}

void WorkoutViewController::bindOutlets(ui::OutletBinder& b) {
    b.outlet("tableView", tableView_);
    b.outlet("btnStart", btnStart_);
    b.outlet("lbStart", lbStart_);
    b.outlet("grouptTitle", grouptTitle_);
    b.outlet("groupDescription", groupDescription_);
    b.outlet("groupImage", groupImage_);
    // The outlets bound with false may be absent from a layout, so the code tests them for null
    // before using them.
    b.outlet("lbImageText", lbImageText_, false);
    b.outlet("btnAddPhoto", btnAddPhoto_, false);
    b.outlet("lbInfo", lbInfo_);
    b.outlet("imageStart", imageStart_, false);
    b.outlet("btnDeleteWorkout", btnDeleteWorkout_, false);
    b.action("didBegin", this, &WorkoutViewController::didBegin);
}

void WorkoutViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // The table stands for the whole layout. If it or the group is missing, the views stay
    // unfilled and tableData_ stays empty, but the subclass's viewDidLoad still carries on after
    // this return.
    if (!tableView_ || !lessonGroup_ || !*lessonGroup_) return;
    auto self = base::sharedFrom(this);
    const RealtimeLessonsGroup& group = *lessonGroup_;
    const gfx::Color black = UIColorCustomColor::textLikeBlackColor();
    setTitle(withoutMarkup(group.title()));
    if (lbImageText_) view()->sendSubviewToBack(lbImageText_);
    if (btnAddPhoto_) view()->sendSubviewToBack(btnAddPhoto_);
    // The caption is a separate label, so it does not follow the button's pressed state by itself.
    // Pressing highlights it, releasing outside clears it, and a real start clears it in didBegin.
    btnStart_->addTarget(
        self, [this](auto&) { buttonTouchDown(); }, ui::ControlEvent::TouchDown);
    btnStart_->addTarget(
        self, [this](auto&) { buttonTouchCancel(); }, ui::ControlEvent::TouchUpOutside);
    groupTitleString_ = group.title();
    grouptTitle_->setText(base::text::capitalized(groupTitleString_));
    grouptTitle_->setTextColor(black);
    grouptTitle_->setTextAlignment(gfx::TextAlignment::Left);
    grouptTitle_->setAdjustsFontSizeToFitWidth(true);
    grouptTitle_->setUserInteractionEnabled(false);
    grouptTitle_->setDelegate(self);
    btnStart_->setBackgroundColor(UIColorCustomColor::startButtonColor());
    lbStart_->setText(workoutText("txt_beginTraining"));
    lbStart_->setTextAlignment(gfx::TextAlignment::Left);
    lbStart_->setTextColor(gfx::Color::white());
    lbStart_->setHighlightedTextColor(gfx::Color::lightGray());
    if (lbImageText_) lbImageText_->setText("");
    groupDescriptionString_ = group.descriptionText();
    groupDescription_->setText(groupDescriptionString_);
    groupDescription_->setTextColor(black);
    groupDescription_->setEditable(false);
    groupDescription_->setUserInteractionEnabled(false);
    groupDescription_->setDelegate(self);
    if (btnAddPhoto_) btnAddPhoto_->setUserInteractionEnabled(false);
    groupImage_->setImage(gfx::Image::fromFile(group.iconPreviewPath()));
    groupImage_->setContentMode(ui::ContentMode::ScaleAspectFit);
    groupImage_->setBackgroundColor(gfx::Color::clear());
    // The rows must be in place before reloadData asks for their number, and before the info line
    // below counts them.
    for (const auto& slot : group.sortedTableLessons()) tableData_.push_back(slot.tableLesson());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    tableView_->setBackgroundColor(gfx::Color::clear());
    tableView_->setSeparatorColor(gfx::Color::clear());
    tableView_->reloadData();
    // A time of "12" and eight rows give "12", the txt_sec word, a wide gap, then "8" and the
    // txt_exercises word.
    lbInfo_->setText(group.time() + " " + workoutText("txt_sec") + "      " +
                     std::to_string(tableData_.size()) + " " + workoutText("txt_exercises"));
    lbInfo_->setTextColor(gfx::Color::lightGray());
}

// Runs after the base viewDidLoad, because centring the start caption needs its text. An empty
// font option leaves the layout's font as it is.
void WorkoutViewController::styleForDevice(const std::optional<gfx::Font>& titleFont,
                                           const std::optional<gfx::Font>& descriptionFont) {
    if (!tableView_) return;
    if (btnDeleteWorkout_) {
        btnDeleteWorkout_->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
        btnDeleteWorkout_->setTitleColor(gfx::Color::lightGray(), ui::ControlState::Highlighted);
        btnDeleteWorkout_->sizeToFit();
        view()->bringSubviewToFront(btnDeleteWorkout_);
    }
    if (titleFont) grouptTitle_->setFont(*titleFont);
    if (descriptionFont) groupDescription_->setFont(*descriptionFont);
    if (lbImageText_) lbImageText_->setFont(builderFont(UIFontMyFont::HelveticaNeue(10), 10));
    lbInfo_->setFont(builderFont(UIFontMyFont::HelveticaNeue(13), 13));
    lbStart_->setFont(builderFont(UIFontMyFont::HelveticaNeue(19), 19));
    // These two steps come last because both measure text: the caption is sized in its new font,
    // and the tablet measures the description in the font set above.
    centreStartCaption(*btnStart_, *lbStart_, imageStart_.get());
    updateTableViewFrame();
}

// Stretches the list from top down to the start button, or to the bottom of the view when the
// button is not below top. In a view 1000 high with the button at 900, a top of 300 gives a height
// of 600. The list's x and width are kept.
void WorkoutViewController::placeList(double top) {
    double bottom = view()->bounds().height();
    if (btnStart_ && btnStart_->frame().y() > top)
        bottom = std::min(bottom, btnStart_->frame().y());
    tableView_->setFrame({tableView_->frame().x(), top, tableView_->frame().width(), bottom - top});
}

// Reports on every appearance, so returning from a pushed exercise counts as another view of this
// screen.
void WorkoutViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    if (lessonGroup_ && *lessonGroup_)
        DXEventTracker::trackScreen("WorkoutScreen_" + lessonGroup_->groupKey());
}

void WorkoutViewController::buttonTouchDown() {
    if (lbStart_) lbStart_->setHighlighted(true);
}

void WorkoutViewController::buttonTouchCancel() {
    if (lbStart_) lbStart_->setHighlighted(false);
}

void WorkoutViewController::didBegin() {
    buttonTouchCancel();
    if (!lessonGroup_ || !*lessonGroup_) return;
    auto steps = timedLessonsOf(*lessonGroup_);
    if (steps) {
        // A failed validation is stored in steps itself, so conversion and validation errors share
        // the single refusal path below.
        if (auto status = RealtimeLessonsGroupViewController::validateLessons(*steps); !status)
            steps = status.error();
    }
    if (!steps) {
        LOG_ERROR("ready workout cannot start: {}", steps.error().description());
        RealtimeLessonsGroupViewController::showRefusal(steps.error());
        return;
    }
    std::vector<FitnessLesson> exercises;
    // timedLessonsOf has already refused ids that FitnessLesson cannot find, so each lookup here
    // repeats one that succeeded.
    for (const auto& step : *steps)
        exercises.push_back(
            FitnessLesson::fitnessLessonById(RealtimeLesson(step.lesson().object()).id()));
    DownloadFileManager::sharedManager()->downloadFilesForLessons(
        exercises,
        base::bindWeak(this,
                       [lessons = *steps](WorkoutViewController& self) {
                           LOG_INFO("All Done");
                           self.goToReatimeViewControllerWithLessons(lessons);
                       }),
        [] { LOG_INFO("All Failde"); });
}

void WorkoutViewController::textFieldDidBeginEditing(ui::TextField& field) {
    // The hint is matched anywhere in the field, not as the whole text, so a title that contains
    // it is cleared too.
    if (field.text().find(base::text::capitalized(workoutText("txt_enterWorkTitle"))) !=
        std::string::npos)
        field.setText("");
}

void WorkoutViewController::textFieldDidEndEditing(ui::TextField& field) {
    // An empty title only puts the default text in the field: groupTitleString_ and the group keep
    // their earlier title and the delegate is not told.
    if (field.text().empty()) {
        field.setText(workoutText("txt_titleDefault"));
        return;
    }
    groupTitleString_ = field.text();
    // Only the user's own workout is written to; for another group the new title stays in this
    // screen, though the delegate is still notified.
    if (lessonGroup_ && lessonGroup_->bIsOwn()) lessonGroup_->setTitle(groupTitleString_);
    if (auto d = delegate_.lock()) d->workoutDelegateChangeData();
}

bool WorkoutViewController::textFieldShouldReturn(ui::TextField& field) {
    // Giving up focus ends the editing, and that is what leads to textFieldDidEndEditing storing
    // the title.
    field.resignFirstResponder();
    return true;
}

void WorkoutViewController::textViewDidBeginEditing(ui::TextView& view) {
    if (view.text().find(workoutText("txt_enterWorkDescrip")) != std::string::npos)
        view.setText("");
}

void WorkoutViewController::textViewDidEndEditing(ui::TextView& view) {
    // An emptied description gets its hint back, and the stored text, the group and the list
    // position stay as they were.
    if (view.text().empty()) {
        view.setText(workoutText("txt_enterWorkDescrip"));
        return;
    }
    groupDescriptionString_ = view.text();
    if (lessonGroup_ && lessonGroup_->bIsOwn())
        lessonGroup_->setDescriptionText(groupDescriptionString_);
    // The new text may be taller or shorter, so the list has to be placed again under it.
    updateTableViewFrame();
    if (auto d = delegate_.lock()) d->workoutDelegateChangeData();
}

bool WorkoutViewController::shouldChangeTextInRange(ui::TextView& view, gfx::TextRange,
                                                    const std::string& replacement) {
    // A lone line break acts as the Done key: it closes the keyboard and is kept out of the text.
    // Pasted text that merely contains line breaks is accepted.
    if (replacement != "\n") return true;
    view.resignFirstResponder();
    return false;
}

int WorkoutViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(tableData_.size());
}

std::shared_ptr<ui::TableViewCell> WorkoutViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<WorkoutCell>(
        table.dequeueReusableCellWithIdentifier(WorkoutCell::kReuseIdentifier));
    // Fonts, colours and the separator are set only when a cell is created. Doing this for
    // recycled cells would add another line each time.
    if (!cell) {
        cell = loadBuilderCell<WorkoutCell>(cellNibName());
        const double size = ui::Device::current().isPad() ? 18 : 17;
        cell->fitnessTitle()->setFont(builderFont(UIFontMyFont::HelveticaNeueLight(size), size));
        cell->fitnessTitle()->setTextColor(UIColorCustomColor::textLikeBlackColor());
        cell->fitnessTitle()->setHighlightedTextColor(UIColorCustomColor::textLikeBlackColor());
        cell->setAccessoryType(ui::TableViewCell::Accessory::None);
        setSelectedBackgroundColor(*cell, kCellLineColor);
        const double hairline = ui::Device::current().scale() == 2 ? 0.5 : 1;
        const gfx::Rect b = cell->bounds();
        const double left = cell->fitnessImage()->frame().x();
        // The line starts under the picture's left edge and runs to the right edge. In a cell 44
        // high at scale 2 it sits at 43.5. The mask keeps it at the bottom and lets it widen when
        // the cell is resized.
        auto line = std::make_shared<ui::Label>(
            gfx::Rect{left, b.height() - hairline, b.width() - left, hairline});
        line->setBackgroundColor(UIColorCustomColor::colorWithHex(kCellLineColor));
        line->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                  ui::Autoresizing::FlexibleTopMargin);
        cell->addSubview(line);
    }
    // For a row outside the list the cell is still returned, without being filled.
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < tableData_.size())
        cell->updateWithFitnessLesson(tableData_[ip.row]);
    return cell;
}

void WorkoutViewController::trackExerciseScreen(const TableLesson& lesson) {
    DXEventTracker::trackScreen("ExerciseScreen_" + lesson.lessonId());
}

// Opens the exercise as a row tap does, but sends no page-view event and does not raise the viewed
// counter.
void WorkoutViewController::accessoryButtonTappedForRowWithIndexPath(ui::TableView&,
                                                                     const ui::IndexPath& ip) {
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= tableData_.size()) return;
    trackExerciseScreen(tableData_[ip.row]);
    showTableLesson(tableData_[ip.row]);
}

void WorkoutViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    // Deselecting has to come before showTableLesson, which on the tablet selects the row again to
    // mark the open exercise; in the other order that mark would be lost.
    table.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= tableData_.size()) return;
    trackExerciseScreen(tableData_[ip.row]);
    showTableLesson(tableData_[ip.row]);
    auto manager = DXQVCManager::defaultManager();
    manager->trackEvent(kDXCRMPageViewEventId, std::nullopt, {{"title", "Exercise info"}});
    manager->increaseDoubleCounter(kExercisesViewedCounter);
}

// ---- phone ----

std::shared_ptr<WorkoutViewController_iPhone> WorkoutViewController_iPhone::create(
    const std::string& nibName, std::shared_ptr<RealtimeLessonsGroup> group) {
    auto screen =
        std::make_shared<WorkoutViewController_iPhone>(ui::Device::current().layoutName(nibName));
    // The group has to be set before the view loads, since viewDidLoad reads it once to fill the
    // screen.
    screen->setLessonGroup(std::move(group));
    return screen;
}

void WorkoutViewController_iPhone::viewDidLoad() {
    WorkoutViewController::viewDidLoad();
    styleForDevice(UIFontMyFont::HelveticaNeueLight(16), UIFontMyFont::HelveticaNeueLight(13));
}

void WorkoutViewController_iPhone::updateTableViewFrame() {
    if (!groupDescription_ || !tableView_) return;
    gfx::Rect description = groupDescription_->frame();
    const double measured =
        gfx::boundingSize(groupDescription_->text(),
                          builderFont(UIFontMyFont::HelveticaNeue(20), 20), description.width())
            .height;
    // The text is measured at size 20 but shown smaller, so half the measured height is used plus
    // 10 of padding. A measured 96 gives 58, and the cap of 250 limits the result to 135.
    const double height = std::min(measured, 250.0) / 2 + 10;
    // A description that would end below 350 leaves the layout's own frames untouched, with no
    // separator and no move of the list.
    if (description.y() + height > 350) return;
    description.size.height = height;
    groupDescription_->setFrame(description);
    const double width = view()->bounds().width();
    auto separator = std::make_shared<ui::Label>(gfx::Rect{0, description.maxY(), width, 0.5});
    separator->setBackgroundColor(UIColorCustomColor::baseExercisesCurrentCategoryColor());
    view()->addSubview(separator);
    placeList(separator->frame().maxY() + 0.5);
}

void WorkoutViewController_iPhone::showTableLesson(const TableLesson& lesson) {
    auto detail = ExerciseViewController_iPhone::create("ExerciseViewController_iPhone",
                                                        std::make_shared<TableLesson>(lesson));
    // Without a navigation controller the tap opens nothing.
    if (auto nav = navigationController()) nav->pushViewController(detail, true);
}

void WorkoutViewController_iPhone::goToReatimeViewControllerWithLessons(
    const std::vector<RealtimeTimedLesson>& lessons) {
    pushBuiltWorkoutPlayer(navigationController(), lessons);
}

// ---- tablet ----

std::shared_ptr<WorkoutViewController_iPad> WorkoutViewController_iPad::create(
    const std::string& nibName, std::shared_ptr<RealtimeLessonsGroup> group) {
    auto screen = std::make_shared<WorkoutViewController_iPad>(nibName);
    screen->setLessonGroup(std::move(group));
    return screen;
}

void WorkoutViewController_iPad::bindOutlets(ui::OutletBinder& b) {
    WorkoutViewController::bindOutlets(b);
    b.outlet("backgroundFon", backgroundFon_, false);
    b.outlet("lessonImage", lessonImage_, false);
    b.outlet("contentView", contentView_, false);
    b.outlet("lbClose", lbClose_, false);
    b.outlet("lbInfoCustom", lbInfoCustom_, false);
    b.outlet("lbProgramsContains", lbProgramsContains_, false);
    b.action("didClose", this, &WorkoutViewController_iPad::didClose);
}

void WorkoutViewController_iPad::viewDidLoad() {
    WorkoutViewController::viewDidLoad();
    styleForDevice(UIFontMyFont::HelveticaNeueMedium(16), UIFontMyFont::HelveticaNeueLight(17));
    // A workout without table lessons has nothing to show beside the list.
    if (!tableData().empty()) showTableLesson(tableData().front());
}

void WorkoutViewController_iPad::updateTableViewFrame() {
    if (!groupDescription_ || !tableView_) return;
    gfx::Rect description = groupDescription_->frame();
    const double measured = std::min(
        200.0,
        gfx::boundingSize(groupDescription_->text(), groupDescription_->font(), description.width())
            .height);
    // Text measured at 90 gives a height of 110, and the cap of 200 limits it to 220. The
    // separator then sits 10 below the description and the list begins right under it.
    description.size.height = measured + 20;
    groupDescription_->setFrame(description);
    const double width = view()->bounds().width();
    auto separator = std::make_shared<ui::Label>(gfx::Rect{0, description.maxY() + 10, width, 1});
    separator->setBackgroundColor(UIColorCustomColor::colorWithHex(kCellLineColor));
    view()->addSubview(separator);
    placeList(separator->frame().maxY());
}

void WorkoutViewController_iPad::didClose() {
    // Closing is left to the delegate; without one the call does nothing.
    if (auto d = delegate().lock()) d->workoutViewController_iPadDidClose();
}

void WorkoutViewController_iPad::showTableLesson(const TableLesson& lesson) {
    const auto& rows = tableData();
    // Marks the open exercise in the list, also when it was opened from viewDidLoad with no tap. A
    // lesson that is not among the rows is still shown, without changing the selection.
    if (auto found = std::find(rows.begin(), rows.end(), lesson); found != rows.end())
        tableView_->selectRowAtIndexPath(
            ui::IndexPath::forRow(static_cast<int>(found - rows.begin()), 0), false,
            ui::TableViewScrollPosition::None);
    // The old detail view must leave the screen before exerciseView_ is replaced, because
    // afterwards nothing here could reach it.
    if (exerciseView_) exerciseView_->view()->removeFromSuperview();
    exerciseView_ = WorkoutExerciseViewController_iPad::create(
        "WorkoutExerciseViewController_iPad", std::make_shared<TableLesson>(lesson));
    auto detail = exerciseView_->view();
    gfx::Rect frame = detail->frame();
    // The detail begins at the list's right edge and keeps the y from its layout. With a list at 0
    // that is 320 wide in a 1024 by 768 view, it gets x 320 and, at y 0, a size of 704 by 768. The
    // zero limit prevents a negative size when no room is left.
    frame.origin.x = tableView_->frame().x() + tableView_->frame().width();
    // The room right of the list, in either orientation.
    frame.size = {std::max(0.0, view()->bounds().width() - frame.x()),
                  std::max(0.0, view()->bounds().height() - frame.y())};
    detail->setFrame(frame);
    detail->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    view()->addSubview(detail);
    // The detail's view is added by hand, not through a navigation controller, so its appearance
    // methods are called by hand too, once the view is in place.
    exerciseView_->viewWillAppear(false);
    exerciseView_->viewDidAppear(false);
}

void WorkoutViewController_iPad::goToReatimeViewControllerWithLessons(
    const std::vector<RealtimeTimedLesson>& lessons) {
    // Holding the locked pointer keeps the delegate alive through both calls. It receives the
    // steps first and the close second; with no delegate the workout does not start.
    auto d = delegate().lock();
    if (!d) return;
    d->workoutViewController_iPadDidCloseWithLessons(lessons);
    d->workoutViewController_iPadDidClose();
}

void WorkoutViewController_iPad::workoutExerciseViewController_iPadDidClose() {
    if (exerciseView_) exerciseView_->view()->removeFromSuperview();
    // Resetting after the view is removed leaves no detail open, and a second call then does
    // nothing.
    exerciseView_.reset();
}
