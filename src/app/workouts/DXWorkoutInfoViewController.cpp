/*
 * Shows a workout, lets the user look into its exercises and starts it. The constructor takes a
 * sorted copy of the table lessons, and viewDidLoad() builds the header text and feeds that copy
 * to whichever of list or grid the layout holds. The start button turns the workout's slots into
 * timed steps, has them validated, downloads their files and then pushes the player. A tap on a
 * lesson opens its exercise screen, pushed from the list and shown as a popup from the grid. The
 * same two tests guard the workout throughout: the pointer may be null, and the object behind it
 * may be empty.
 */
#include "app/workouts/DXWorkoutInfoViewController.h"

#include <algorithm>
#include <cmath>

#include "app/core/DXCRMConstants.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/FitnessLesson.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonInfo.h"
#include "app/look/UIFontMyFont.h"
#include "app/workouts/DXWorkoutInfoCell.h"
#include "app/workouts/DXWorkoutInfoCollectionCell.h"
#include "app/workouts/DownloadFileManager.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/UiTypes.h"

namespace {
constexpr const char* kStartedWorkoutsCounter = "started_workouts_count";
constexpr const char* kViewedWorkoutsCounter = "viewed_workouts_count";
constexpr const char* kExercisePhoneLayout = "ExerciseViewController_iPhone";
constexpr const char* kExerciseTabletLayout = "NewExerciseViewController_iPad";
constexpr std::uint32_t kWorkoutStartedEvent = 0;
constexpr std::uint32_t kWorkoutViewedEvent = 17;
// Space kept free below the last row; the grid adds its own margin of 20 to it, which makes 75.
constexpr double kListBottomInset = 55;
const gfx::Color kHeaderBackground = gfx::Color::from8Bit(245, 241, 241);

// The pointer is tested before the object it points to, so a null or an empty workout gives an
// empty title.
std::string workoutTitle(const std::shared_ptr<RealtimeLessonsGroup>& workout) {
    return workout && *workout ? workout->title() : std::string();
}
}  // namespace

std::shared_ptr<DXWorkoutInfoViewController> DXWorkoutInfoViewController::create(
    std::shared_ptr<RealtimeLessonsGroup> workout) {
    return std::make_shared<DXWorkoutInfoViewController>(std::move(workout));
}

// Phones take the "_5" / "_4" file; the tablet's file has the grid instead of the list.
DXWorkoutInfoViewController::DXWorkoutInfoViewController(
    std::shared_ptr<RealtimeLessonsGroup> workout)
    : BaseViewController(ui::Device::current().layoutName(kClassName)),
      workout_(std::move(workout)) {
    // Read once, so row counts, cells and taps all index the same list. Slots added to the workout
    // later do not show up in this controller.
    if (workout_ && *workout_) workoutLessons_ = workout_->sortedTableLessons();
}

DXWorkoutInfoViewController::~DXWorkoutInfoViewController() = default;

void DXWorkoutInfoViewController::bindOutlets(ui::OutletBinder& b) {
    b.outlet("exercisesTableView", exercisesTableView_, false);
    b.outlet("exercisesCollectionView", exercisesCollectionView_, false);
    b.outlet("startButton", startButton_);
    b.outlet("workoutIcon", workoutIcon_);
    b.outlet("workoutDesc", workoutDesc_, false);
    b.action("onStartButton", this, &DXWorkoutInfoViewController::onStartButton);
}

// The order matters: the header label has to exist before the list gets its data source and
// reloads, because the header's height and view are both taken from it.
void DXWorkoutInfoViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // Needs a controller already owned by a shared pointer, so this cannot move into the
    // constructor.
    auto self = base::sharedFrom(this);

    headerLabel_ = setupHeaderForWorkoutTableView();
    if (workoutDesc_ && headerLabel_)
        workoutDesc_->setAttributedText(headerLabel_->attributedText());
    if (workoutIcon_ && workout_ && *workout_)
        workoutIcon_->setImage(gfx::Image::named("photo_" + workout_->previewImageId()));

    // List and grid are set up independently, each only if its outlet was bound, so one method
    // serves both layouts.
    if (exercisesTableView_) {
        exercisesTableView_->setContentInset({0, 0, kListBottomInset, 0});
        exercisesTableView_->setDataSource(self);
        exercisesTableView_->setDelegate(self);
        exercisesTableView_->reloadData();
    }
    if (exercisesCollectionView_) {
        // Items take the size of their layout file; the bottom keeps clear of the start button.
        ui::CollectionViewFlowLayout layout = exercisesCollectionView_->collectionViewLayout();
        // One item is built just to read its size and is then dropped.
        layout.itemSize = DXWorkoutInfoCollectionCell::create()->frame().size;
        layout.sectionInset = {20, 20, kListBottomInset + 20, 20};
        exercisesCollectionView_->setCollectionViewLayout(layout);
        // The factory has to be known before the reload, because cellForItemAtIndexPath() dequeues
        // by this identifier and makes no items itself.
        exercisesCollectionView_->registerClass(DXWorkoutInfoCollectionCell::cellIdentifier(), [] {
            return DXWorkoutInfoCollectionCell::create();
        });
        exercisesCollectionView_->setDataSource(self);
        exercisesCollectionView_->setDelegate(self);
        exercisesCollectionView_->reloadData();
    }

    setTitle(base::text::capitalized(workoutTitle(workout_)));
    setupStartButton();
    trackWorkoutScreen();
}

void DXWorkoutInfoViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
}

void DXWorkoutInfoViewController::didReceiveMemoryWarning() {
    BaseViewController::didReceiveMemoryWarning();
}

// Called from viewDidLoad(), so coming back to a screen that is still loaded does not count as
// another view. Without a workout the group id is sent as an empty string.
void DXWorkoutInfoViewController::trackWorkoutScreen() {
    DXEventTracker::trackScreen("workout");
    DXQVCManager::defaultManager()->increaseDoubleCounter(kViewedWorkoutsCounter);
    std::string groupId = workout_ && *workout_ ? std::to_string(workout_->groupId()) : "";
    DXEventTracker::trackAction(kWorkoutViewedEvent, groupId, std::nullopt);
}

// Both states get the same text, so the caption stays put when the button is selected.
void DXWorkoutInfoViewController::setupStartButton() {
    if (!startButton_) return;
    std::string title =
        base::text::capitalized(DXULocalizationManager::shared()->localizedStringForKey(kStartKey));
    startButton_->setTitle(title, ui::ControlState::Normal);
    startButton_->setTitle(title, ui::ControlState::Selected);
}

// Builds one label holding title and description and sizes it to its text. viewDidLoad() keeps it
// as the list header and also copies its text into the description view where there is one.
std::shared_ptr<ui::Label> DXWorkoutInfoViewController::setupHeaderForWorkoutTableView() {
    auto titleFont = UIFontMyFont::HelveticaNeue(22);
    gfx::ParagraphStyle paragraph;
    paragraph.lineBreakMode = gfx::LineBreakMode::WordWrap;
    // Half a title line is left after each paragraph: a line height of 26 gives 13. A missing font
    // gives no spacing.
    paragraph.paragraphSpacing = titleFont ? titleFont->lineHeight() / 2 : 0;

    gfx::TextAttributes titleAttributes;
    titleAttributes.font = titleFont;
    titleAttributes.paragraphStyle = paragraph;
    gfx::TextAttributes descriptionAttributes;
    descriptionAttributes.font = UIFontMyFont::HelveticaNeue(15);
    descriptionAttributes.paragraphStyle = paragraph;

    // The line break ends the title's paragraph, so the spacing falls between title and
    // description. It is added even when the title is empty.
    gfx::AttributedString text(base::text::capitalized(workoutTitle(workout_)) + "\n",
                               titleAttributes);
    text.append(workout_ && *workout_ ? workout_->descriptionText() : std::string(),
                descriptionAttributes);

    // The tablet has no list: the label is measured for the screen's width instead.
    double listWidth =
        exercisesTableView_ ? exercisesTableView_->frame().size.width : view()->bounds().size.width;
    // The inset is taken off both sides: a width of 320 leaves 260 for the text. Widths under 60
    // would turn negative and are held at 0.
    double width = std::max(0.0, listWidth - 2.0 * kWorkoutInfoLabelInset);
    gfx::Size size = text.boundingSize(width);

    // The height is rounded up, 41.2 to 42 for example, so the last line is not cut off. The
    // list's header height is later computed from this frame.
    auto label = std::make_shared<ui::Label>(gfx::Rect{0, 0, width, std::ceil(size.height)});
    label->setAttributedText(text);
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    return label;
}

void DXWorkoutInfoViewController::trackViewingLesson(const TableLesson& lesson) {
    DXEventTracker::trackScreen("ExerciseScreen_" + lesson.lessonId());
    auto manager = DXQVCManager::defaultManager();
    manager->trackEvent(DXCRMPageViewEventId, std::nullopt, {{"title", "Exercise info"}});
    manager->increaseDoubleCounter(DXCRMCounterExercisesViewed);
}

// Goes back to the bottom of the navigation stack, not just one screen.
void DXWorkoutInfoViewController::leftButtonPressed(const std::shared_ptr<ui::Button>&) {
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

// A null workout gives no steps; timedLessonsOf() deals with one that is present but empty.
std::vector<RealtimeTimedLesson> DXWorkoutInfoViewController::timedLessons() const {
    if (!workout_) return {};
    return timedLessonsOf(*workout_);
}

std::vector<RealtimeTimedLesson> DXWorkoutInfoViewController::timedLessonsOf(
    const RealtimeLessonsGroup& workout) {
    std::vector<RealtimeTimedLesson> steps;
    if (!workout) return steps;
    for (const auto& slot : workout.sortedRealtimeItems()) {
        // A missing or negative duration becomes 0. The clamp has to come before the cast, since
        // -5 turned into an unsigned 64-bit number would be 18446744073709551611 seconds.
        auto seconds = std::max<std::int64_t>(0, slot.duration().value_or(0));
        steps.emplace_back(slot.realtimeLesson(), static_cast<std::uint64_t>(seconds),
                           slot.index());
    }
    return steps;
}

// The steps are computed once, and the same list is validated, downloaded for and handed to the
// player, so all three agree on what will run.
void DXWorkoutInfoViewController::onStartButton() {
    std::vector<RealtimeTimedLesson> steps = timedLessons();
    // A workout the player cannot run (no slots, a missing exercise or video record) is refused
    // before anything is fetched or counted.
    if (auto status = RealtimeLessonsGroupViewController::validateLessons(steps); !status) {
        LOG_ERROR("workout {} cannot start: {}", workoutTitle(workout_),
                  status.error().description());
        RealtimeLessonsGroupViewController::showRefusal(status.error());
        return;
    }

    // The success callback holds its own copy of the steps, so it does not depend on this method's
    // local variable. The controller is bound weakly: if the screen has gone by the time the files
    // are there, no player opens and nothing is counted.
    DownloadFileManager::sharedManager()->downloadFilesForLessons(
        exercisesOf(steps),
        base::bindWeak(this,
                       [steps](DXWorkoutInfoViewController& self) {
                           LOG_INFO("Lessons downloaded successfully");
                           // Counted only once the player is really on its way.
                           if (!self.openWorkoutExecutingControllerWithLessonsArray(steps)) return;
                           DXQVCManager::defaultManager()->increaseDoubleCounter(
                               kStartedWorkoutsCounter);
                           DXEventTracker::trackAction(kWorkoutStartedEvent);
                       }),
        [] { LOG_INFO("Lessons failed to download"); });
}

// Each step's lesson is read through its underlying object to get an id, and the exercise is
// looked up by that id. Steps with no matching exercise are skipped, while repeats stay: two slots
// with the same exercise give two entries, so the result need not line up with the steps by
// position.
std::vector<FitnessLesson> DXWorkoutInfoViewController::exercisesOf(
    const std::vector<RealtimeTimedLesson>& steps) {
    std::vector<FitnessLesson> exercises;
    for (const auto& step : steps) {
        FitnessLesson exercise =
            FitnessLesson::fitnessLessonById(RealtimeLesson(step.lesson().object()).id());
        if (exercise) exercises.push_back(exercise);
    }
    return exercises;
}

// A refusal by playerForDevice() is shown to the user, but a lacking navigation controller is only
// logged. The caller counts a started workout only on true.
bool DXWorkoutInfoViewController::openWorkoutExecutingControllerWithLessonsArray(
    const std::vector<RealtimeTimedLesson>& lessons) {
    auto made = RealtimeLessonsGroupViewController::playerForDevice(lessons);
    if (!made) {
        RealtimeLessonsGroupViewController::showRefusal(made.error());
        return false;
    }
    auto nav = navigationController();
    if (!nav) {
        LOG_ERROR("workout info screen is not in a navigation stack");
        return false;
    }
    auto player = *made;
    // The player gets its settings, workout and delegate before the push, so they are in place
    // when it comes on screen.
    player->setChangeLightMode(false);
    player->setTempo(2);
    if (workout_) player->setCurrentRealtimeLessonsGroup(*workout_);
    // The delegate is the controller at the bottom of the stack, not this screen. If that
    // controller does not implement the interface, the cast gives null and the player has no
    // delegate.
    const auto& stack = nav->viewControllers();
    if (!stack.empty())
        player->setDelegate(
            std::dynamic_pointer_cast<RealtimeLessonsViewControllerDelegate>(stack.front()));
    nav->pushViewController(player, true);
    return true;
}

// ---- the list ----

int DXWorkoutInfoViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(workoutLessons_.size());
}

// A dequeued row is used only if it is of the expected class; otherwise a new one is made under
// the same identifier so it can be reused later. A row outside the lessons still returns a cell,
// just not a configured one.
std::shared_ptr<ui::TableViewCell> DXWorkoutInfoViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto reused = std::dynamic_pointer_cast<DXWorkoutInfoCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    auto cell = reused ? reused : DXWorkoutInfoCell::create(kCellIdentifier);
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < workoutLessons_.size())
        cell->configureWithLesson(workoutLessons_[ip.row]);
    return cell;
}

std::optional<double> DXWorkoutInfoViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                           const ui::IndexPath&) {
    return kWorkoutInfoCellHeight;
}

// Has to match the height of the view built in viewForHeaderInSection(): a label 100 high gives
// 160, with 30 above and 30 below.
std::optional<double> DXWorkoutInfoViewController::heightForHeaderInSection(ui::TableView&, int) {
    return (headerLabel_ ? headerLabel_->frame().size.height : 0) + 2.0 * kWorkoutInfoLabelInset;
}

// The one label is moved, not copied: each call makes a new background view and takes the label
// out of the one that held it before. A label of 260 by 100 gives a header of 320 by 160 with the
// label at (30, 30).
std::shared_ptr<ui::View> DXWorkoutInfoViewController::viewForHeaderInSection(ui::TableView&, int) {
    if (!headerLabel_) return nullptr;
    const gfx::Size size = headerLabel_->frame().size;
    const double inset = kWorkoutInfoLabelInset;
    auto header = std::make_shared<ui::View>(
        gfx::Rect{0, 0, size.width + 2 * inset, size.height + 2 * inset});
    header->setBackgroundColor(kHeaderBackground);
    headerLabel_->removeFromSuperview();
    headerLabel_->setFrame({inset, inset, size.width, size.height});
    header->addSubview(headerLabel_);
    return header;
}

// The row is deselected before the range check, so the highlight goes away whatever follows.
// Viewing is tracked on each device, but only a device that is not a tablet pushes the exercise
// screen.
void DXWorkoutInfoViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                          const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= workoutLessons_.size()) return;
    TableLesson lesson = workoutLessons_[ip.row].tableLesson();
    trackViewingLesson(lesson);
    if (ui::Device::current().isPad()) return;
    auto exercise = ExerciseViewController_iPhone::create(kExercisePhoneLayout,
                                                          std::make_shared<TableLesson>(lesson));
    if (auto nav = navigationController()) nav->pushViewController(exercise, true);
}

// ---- the grid ----

int DXWorkoutInfoViewController::numberOfItemsInSection(ui::CollectionView&, int) {
    return static_cast<int>(workoutLessons_.size());
}

// Returns whatever the grid dequeued and fills it only if the class and index fit. The index goes
// on counted from 0, and the item adds 1 for display, so item 4 is numbered 5.
std::shared_ptr<ui::CollectionViewCell> DXWorkoutInfoViewController::cellForItemAtIndexPath(
    ui::CollectionView& grid, const ui::IndexPath& ip) {
    auto cell = grid.dequeueReusableCellWithReuseIdentifier(
        DXWorkoutInfoCollectionCell::cellIdentifier(), ip);
    auto item = std::dynamic_pointer_cast<DXWorkoutInfoCollectionCell>(cell);
    if (item && ip.item() >= 0 && static_cast<std::size_t>(ip.item()) < workoutLessons_.size())
        item->configureWithLesson(workoutLessons_[ip.item()],
                                  static_cast<std::uint64_t>(ip.item()));
    return cell;
}

// The exercise opens as a popup over this screen. This controller becomes its delegate, which is
// how exerciseViewViewDidClose() gets called to take the popup down again.
void DXWorkoutInfoViewController::didSelectItemAtIndexPath(ui::CollectionView&,
                                                           const ui::IndexPath& ip) {
    if (ip.item() < 0 || static_cast<std::size_t>(ip.item()) >= workoutLessons_.size()) return;
    auto exercise = ExerciseViewController_iPad::create(
        kExerciseTabletLayout,
        std::make_shared<TableLesson>(workoutLessons_[ip.item()].tableLesson()));
    exercise->setDelegate(base::sharedFrom(this));
    ui::PopupPresenter::presentPopupViewController(shared_from_this(), exercise,
                                                   ui::PopupAnimation::Fade);
}

// Besides the popup, a controller presented in the ordinary way is dismissed too, if there is one.
// The local shared pointer keeps this controller alive until both are done.
void DXWorkoutInfoViewController::exerciseViewViewDidClose() {
    auto self = shared_from_this();
    ui::PopupPresenter::dismissPopupViewController(self, ui::PopupAnimation::Fade);
    if (presentedViewController()) dismissViewControllerAnimated(true);
}
