/*
 * Checks the ready-workout screen on phone and tablet, from its texts and list to the start of
 * playback, and the tile that stands for a workout. Most tests build a small workout with
 * makeWorkout(), hand a copy to a screen and compare what it shows or starts. Slots are what gets
 * played, while table slots are what gets listed, and each kind is ordered by its own stored
 * index. A phone start ends in the player; a tablet start hands the steps to a delegate, which
 * Recorder stands in for. Tablet tests must switch the device before they create the screen.
 */
#include <gtest/gtest.h>

#include "BuilderFixture.h"
#include "app/builder/readyworkout/WorkoutCollectionCell.h"
#include "app/builder/readyworkout/WorkoutViewController.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonInfo.h"
#include "app/core/RealtimeTableLesson.h"
#include "app/core/WorkoutDatabase.h"
#include "app/look/CRTextView.h"
#include "app/look/UIColorCustomColor.h"
#include "app/workouts/DownloadFileManager.h"
#include "app/workouts/LessonVideoView.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/TextLayout.h"
#include "platform/media/AudioPlayer.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SpanLabel.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"

namespace {

using buildertest::BuilderFixture;

struct Slot {
    std::int64_t index;
    std::int64_t seconds;
};

// A workout of the first packaged workout's exercises: slots and table slots with these indexes,
// in the order given.
RealtimeLessonsGroup makeWorkout(const std::vector<Slot>& slots,
                                 const std::vector<std::int64_t>& tableIndexes) {
    // The i-th source item goes with the i-th argument, whatever index that argument carries.
    // Slots {2, 30}, {0, 40} give the source's first exercise index 2 and its second index 0, so
    // tests can tell stored order from play order.
    auto source = RealtimeLessonsGroup::lessonsGroupByGroupId(1);
    auto lessons = source.sortedRealtimeItems();
    auto tables = source.sortedTableLessons();
    auto group = RealtimeLessonsGroup::createObject();
    group.setGroupId(77);
    group.setTitle("<span class='bigger'>leg</span> day");
    group.setDescriptionText("Strong legs in a few minutes.");
    group.setPreviewImageId("12");
    group.setTime("7");
    for (std::size_t i = 0; i < slots.size(); ++i) {
        auto info = RealtimeLessonInfo::createObject();
        info.setIndex(slots[i].index);
        info.setDuration(slots[i].seconds);
        info.setRealtimeLesson(lessons.at(i).realtimeLesson());
        info.setRealtimeLessonsGroup(group);
    }
    for (std::size_t i = 0; i < tableIndexes.size(); ++i) {
        auto table = RealtimeTableLesson::createObject();
        table.setLessonIndex(tableIndexes[i]);
        table.setTableLesson(tables.at(i).tableLesson());
        table.setRealtimeGroup(group);
    }
    // Saved once, after the slots and table slots have all been linked to the group.
    WorkoutDatabase::shared()->saveContext();
    return group;
}

// Reduces steps to the ids of their exercises, so that two lists built separately can be compared
// by content and order.
std::vector<std::string> readyIdsOf(const std::vector<RealtimeTimedLesson>& steps) {
    std::vector<std::string> out;
    for (const auto& step : steps) out.push_back(RealtimeLesson(step.lesson().object()).id());
    return out;
}

// Counts an event only if it has both id 100 and this title. Events without a title are passed
// over.
int exerciseInfoEvents() {
    int n = 0;
    for (const auto& e : DXQVCManager::defaultManager()->trackedEvents()) {
        auto title = e.params.find("title");
        if (e.eventId == 100 && title != e.params.end() && title->second == "Exercise info") ++n;
    }
    return n;
}

// A counter that was never raised has no entry and reads as 0, so tests can compare it before
// anything has been viewed.
double viewedCounter() {
    const auto& all = DXQVCManager::defaultManager()->doubleCounters();
    auto found = all.find("viewed_exercises_count");
    return found == all.end() ? 0 : found->second;
}

class ReadyWorkout : public BuilderFixture {
  protected:
    std::shared_ptr<WorkoutViewController_iPhone> openPhone(const RealtimeLessonsGroup& group) {
        auto screen = WorkoutViewController_iPhone::create(
            "WorkoutViewController_iPhone", std::make_shared<RealtimeLessonsGroup>(group));
        show(screen);
        return screen;
    }
};

TEST_F(ReadyWorkout, ShowsTheWorkoutWithItsTablesByLessonIndex) {
    // Source tables 0, 1 and 2 get the indexes 2, 0 and 1. Sorted by index, the list must
    // therefore show source tables 1, 2, 0.
    auto group = makeWorkout({{0, 30}, {1, 30}}, {2, 0, 1});
    auto screen = openPhone(group);
    // The navigation title has the markup stripped, while the group title string keeps it.
    EXPECT_EQ(screen->title(), "leg day");
    EXPECT_EQ(screen->groupTitleString(), group.title());
    EXPECT_FALSE(screen->grouptTitle()->isUserInteractionEnabled());
    const auto tables = RealtimeLessonsGroup::lessonsGroupByGroupId(1).sortedTableLessons();
    ASSERT_EQ(screen->tableData().size(), 3u);
    EXPECT_EQ(screen->tableData()[0], tables.at(1).tableLesson());
    EXPECT_EQ(screen->tableData()[1], tables.at(2).tableLesson());
    EXPECT_EQ(screen->tableData()[2], tables.at(0).tableLesson());
    // The stored time as it stands and the number of tables, not of slots.
    EXPECT_EQ(screen->lbInfo()->text(), "7 min      3 exercises");
}

TEST_F(ReadyWorkout, ALongTitleShrinksToTheFieldsWidth) {
    auto group = makeWorkout({{0, 30}}, {0});
    // Set before the screen is opened, since the screen gets its own copy of the group object.
    group.setTitle("an uncommonly long title for a short workout of the legs");
    auto screen = openPhone(group);
    const auto& field = *screen->grouptTitle();
    EXPECT_TRUE(field.adjustsFontSizeToFitWidth());
    // font() stays at the nominal size; effectiveFont() is the one the text is drawn with after
    // shrinking, so the two are compared to see whether any shrinking took place.
    const gfx::Font shown = field.effectiveFont();
    EXPECT_LT(shown.pointSize(), field.font().pointSize());
    // Half a point of tolerance is allowed on the measured width.
    EXPECT_LE(gfx::measure(field.text(), shown).width, field.textRect().width() + 0.5);
    // A short title keeps its size.
    auto shortOne = openPhone(makeWorkout({{0, 30}}, {0}));
    EXPECT_EQ(shortOne->grouptTitle()->effectiveFont().pointSize(),
              shortOne->grouptTitle()->font().pointSize());
}

TEST_F(ReadyWorkout, EveryPackagedWorkoutShowsItsPictureAndRowsHaveTheLightSelection) {
    for (const auto& group : RealtimeLessonsGroup::allObjects()) {
        SCOPED_TRACE(group.previewImageId());
        auto screen = openPhone(group);
        ASSERT_TRUE(screen->groupImage());
        EXPECT_TRUE(screen->groupImage()->image());
        // A workout without tables has no row 0 to ask for. Its picture has been checked by then.
        if (screen->tableData().empty()) continue;
        auto cell = screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(cell->selectedBackgroundView());
        EXPECT_EQ(cell->selectedBackgroundView()->backgroundColor(),
                  UIColorCustomColor::colorWithHex("#e9e9ec"));
    }
}

TEST_F(ReadyWorkout, SlotsPlayByIndexAndAnUnknownExerciseRefusesTheStart) {
    // Given out of order on purpose: by index the slots run 0, 1, 2, so their durations must come
    // out as 40, 50, 30.
    auto group = makeWorkout({{2, 30}, {0, 40}, {1, 50}}, {0});
    auto steps = WorkoutViewController::timedLessonsOf(group);
    ASSERT_TRUE(steps);
    const auto slots = group.sortedRealtimeItems();
    std::vector<std::uint64_t> seconds;
    for (const auto& step : *steps) seconds.push_back(step.duration());
    EXPECT_EQ(seconds, (std::vector<std::uint64_t>{40, 50, 30}));
    EXPECT_EQ(steps->front().index(), 0);

    auto broken = makeWorkout({{0, 30}}, {0});
    // The slot refers to its exercise by id. Deleting the lesson with that id leaves the slot
    // pointing at nothing, and the whole list must then be refused with an error instead of coming
    // back one step short.
    auto exercise = broken.sortedRealtimeItems().at(0).realtimeLesson();
    CrManagedObject::deleteObject(FitnessLesson::fitnessLessonById(exercise.id()));
    auto refused = WorkoutViewController::timedLessonsOf(broken);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), RealtimeLessonsGroupViewController::kMissingExerciseError);
}

TEST_F(ReadyWorkout, StartWithEveryFilePresentPlaysTheSlotsAtOnce) {
    auto group = makeWorkout({{1, 30}, {0, 40}}, {0});
    auto screen = openPhone(group);
    putAllFiles();
    screen->didBegin();
    // Read before settle(), so a download alert put up by the start itself would still be caught
    // here.
    EXPECT_FALSE(DownloadFileManager::sharedManager()->downloadingAlert());
    settle();
    auto shown = player();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->tempo(), 2);
    // On the phone the player runs without a delegate.
    EXPECT_FALSE(shown->delegate());
    // The slots were given as 1, 0, so matching timedLessonsOf() shows that the player follows the
    // index and not the order of creation.
    EXPECT_EQ(readyIdsOf(shown->timedLessons()),
              readyIdsOf(*WorkoutViewController::timedLessonsOf(group)));
}

TEST_F(ReadyWorkout, RowSelectionRecordsTheViewOnceAndTheAccessoryNothing) {
    auto screen = openPhone(makeWorkout({{0, 30}}, {0, 1}));
    // The accessory goes first, while both counts are still zero; after the row tap its silence
    // could no longer be told apart. It is used on row 1 and the tap on row 0, so the two concern
    // different exercises.
    screen->accessoryButtonTappedForRowWithIndexPath(*screen->tableView(),
                                                     ui::IndexPath::forRow(1, 0));
    settle();
    EXPECT_EQ(exerciseInfoEvents(), 0);
    EXPECT_EQ(viewedCounter(), 0);
    // Goes back to the list, because the accessory may have left another screen on top of it.
    nav->popToRootViewControllerAnimated(false);
    ASSERT_TRUE(screen->tableView()->tapRow(ui::IndexPath::forRow(0, 0)));
    settle();
    EXPECT_EQ(exerciseInfoEvents(), 1);
    // The event and the counter must each rise by exactly one for a single selection.
    EXPECT_EQ(viewedCounter(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<ExerciseViewController_iPhone>(nav->topViewController()));
}

// Every appearance of the screen reports it under the workout's key.
TEST_F(ReadyWorkout, EachAppearanceReportsTheWorkoutsScreen) {
    // The recorder is made the shared tracker before the event tracker is set up, so that the hits
    // land in it.
    auto ga = std::make_shared<svc::RecordingGoogleAnalytics>();
    svc::GoogleAnalytics::setShared(ga);
    DXEventTracker::setupWithLaunchOptions(base::Value(), "1");
    auto group = makeWorkout({{0, 30}}, {0});
    const std::string name = "WorkoutScreen_" + group.groupKey();
    auto reports = [&] {
        int n = 0;
        for (const auto& hit : ga->hits()) {
            auto t = hit.find("&t");
            auto cd = hit.find("&cd");
            // The condition adds 1 for a screen view with this workout's name and 0 otherwise.
            // Looking up both keys first keeps hits of other kinds, which may lack them, from
            // being dereferenced.
            n += t != hit.end() && t->second.stringValue() == "screenview" && cd != hit.end() &&
                 cd->second.stringValue() == name;
        }
        return n;
    };
    auto screen = openPhone(group);
    EXPECT_EQ(reports(), 1);
    // Opens an exercise and returns, which makes the workout screen appear a second time without
    // being created again.
    ASSERT_TRUE(screen->tableView()->tapRow(ui::IndexPath::forRow(0, 0)));
    settle();
    nav->popToRootViewControllerAnimated(false);
    settle();
    EXPECT_EQ(reports(), 2);
    // The tracker is shared by the process, so the recorder is taken out again for the tests that
    // follow.
    svc::GoogleAnalytics::setShared(nullptr);
}

// On every device the list ends above the start control: its last row, scrolled to, can be
// tapped.
TEST_F(ReadyWorkout, TheLastRowScrollsClearOfTheStartControl) {
    const auto group = RealtimeLessonsGroup::lessonsGroupByGroupId(1);
    for (const char* device : {"phone4", "phone35", "tablet", "tablet landscape"}) {
        SCOPED_TRACE(device);
        // The device has to be applied before the screen is created, because isPad() below decides
        // which class and layout are used.
        ASSERT_TRUE(ui::TerminalFrontEnd::applyDevice(device));
        std::shared_ptr<WorkoutViewController> screen;
        if (ui::Device::current().isPad())
            screen = WorkoutViewController_iPad::create(
                "WorkoutViewController_iPad", std::make_shared<RealtimeLessonsGroup>(group));
        else
            screen = WorkoutViewController_iPhone::create(
                "WorkoutViewController_iPhone", std::make_shared<RealtimeLessonsGroup>(group));
        show(screen);
        const auto& table = screen->tableView();
        ASSERT_FALSE(screen->tableData().empty());
        // Rows count from 0, so the last is the size less one; the check above rules out an empty
        // list and a row of -1.
        const auto last = ui::IndexPath::forRow(int(screen->tableData().size()) - 1, 0);
        ASSERT_TRUE(driver.scrollTableTo(table, last));
        settle();
        auto cell = table->cellForRowAtIndexPath(last);
        ASSERT_TRUE(cell);
        EXPECT_FALSE(driver.coverOf(cell));
        const auto start = driver.find("btnStart");
        ASSERT_TRUE(start);
        // Both rectangles are converted to the same coordinates first, since the table and the
        // button need not share a parent. The table's lower edge may touch the button's top but
        // not pass it.
        EXPECT_LE(table->convertRectToView(table->bounds(), nullptr).maxY(),
                  start->convertRectToView(start->bounds(), nullptr).y());
    }
}

// Writes down the delegate calls in the order they arrive, with the number of steps for a start,
// so that one comparison checks which calls came, how often and in what order.
class Recorder : public WorkoutDelegate {
  public:
    void workoutViewController_iPadDidClose() override { calls.push_back("close"); }
    void workoutViewController_iPadDidCloseWithLessons(
        const std::vector<RealtimeTimedLesson>& lessons) override {
        calls.push_back("lessons " + std::to_string(lessons.size()));
    }
    std::vector<std::string> calls;
};

TEST_F(ReadyWorkout, TabletShowsTheFirstTableAndHandsTheStepsToItsDelegate) {
    ui::Device::current().setPad();
    // Source table 1 gets index 0 here and so heads the list; the detail must show that one and
    // not the first one created.
    auto group = makeWorkout({{0, 30}, {1, 30}}, {1, 0});
    auto screen = WorkoutViewController_iPad::create("WorkoutViewController_iPad",
                                                     std::make_shared<RealtimeLessonsGroup>(group));
    auto recorder = std::make_shared<Recorder>();
    screen->setDelegate(recorder);
    show(screen);
    auto detail = screen->exerciseView();
    ASSERT_TRUE(detail);
    EXPECT_EQ(*detail->tableLesson(), screen->tableData().front());
    EXPECT_EQ(screen->tableView()->indexPathForSelectedRow(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(detail->lessonDescription->font().pointSize(), 18);
    // The detail pane begins exactly where the list ends, with neither gap nor overlap.
    EXPECT_EQ(detail->view()->frame().x(),
              screen->tableView()->frame().x() + screen->tableView()->frame().width());
    // Its title bar's one button is the back arrow, free to tap; its picture and description
    // fit the room right of the list, turned either way.
    for (const char* orientation : {"portrait", "landscape"}) {
        SCOPED_TRACE(orientation);
        EXPECT_EQ(ui::TestDriver().layoutFaults(detail->view()), std::vector<std::string>{});
        EXPECT_EQ(detail->view()->frame().maxX(), screen->view()->bounds().width());
        // Turning at the end of a pass means the first pass checks the layout as opened and the
        // second checks it after one turn.
        window->rotate();
        settle();
    }
    window->rotate();
    settle();

    putAllFiles();
    screen->didBegin();
    settle();
    // The steps must arrive before the close call. The count of 2 stands for the two slots, and
    // the tablet screen itself presents no player.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"lessons 2", "close"}));
    EXPECT_FALSE(player());
}

// The tablet layout's own views are there, and its close control tells the delegate.
TEST_F(ReadyWorkout, TabletLayoutHasItsViewsAndItsCloseControlTellsTheDelegate) {
    ui::Device::current().setPad();
    auto screen = WorkoutViewController_iPad::create(
        "WorkoutViewController_iPad",
        std::make_shared<RealtimeLessonsGroup>(makeWorkout({{0, 30}}, {0})));
    auto recorder = std::make_shared<Recorder>();
    screen->setDelegate(recorder);
    show(screen);
    const std::vector<std::pair<const char*, std::shared_ptr<ui::View>>> outlets = {
        {"backgroundFon", screen->backgroundFon()},
        {"lessonImage", screen->lessonImage()},
        {"contentView", screen->contentView()},
        {"lbClose", screen->lbClose()},
        {"lbInfoCustom", screen->lbInfoCustom()},
        {"lbProgramsContains", screen->lbProgramsContains()},
    };
    // The name is printed on failure, as a null pointer alone wouldn't say which outlet is
    // missing.
    for (const auto& [name, view] : outlets) EXPECT_TRUE(view) << name;
    // Hides the fixture's driver of the same name, so the tap below works from this screen's view.
    ui::TestDriver driver(screen->view());
    EXPECT_EQ(driver.layoutFaults(screen->view()), std::vector<std::string>{});
    ASSERT_TRUE(driver.tap(std::string("close")));
    // Closing without a start reports only the close and hands over no steps.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"close"}));
}

TEST_F(ReadyWorkout, TabletDetailStopsItsSoundOnLeavingAndDropsItsVideoOnBack) {
    ui::Device::current().setPad();
    auto screen = WorkoutViewController_iPad::create(
        "WorkoutViewController_iPad",
        std::make_shared<RealtimeLessonsGroup>(makeWorkout({{0, 30}}, {0})));
    show(screen);
    // The sound and the video used below come from files, so these have to be present first.
    putAllFiles();
    auto detail = screen->exerciseView();
    ASSERT_TRUE(detail);
    detail->didSound(nullptr);
    // Gives playback half a second to begin; the check that it stops means nothing unless it was
    // running.
    settle(0.5);
    ASSERT_TRUE(detail->audioPlayer());
    ASSERT_TRUE(detail->audioPlayer()->isPlaying());
    // The callback is called directly, without any navigation. The player object must survive it
    // and merely be stopped, as the next line still reads it.
    detail->viewWillDisappear(false);
    EXPECT_FALSE(detail->audioPlayer()->isPlaying());

    detail->showVideo();
    settle(0.5);
    ASSERT_TRUE(detail->videoView);
    ASSERT_TRUE(detail->videoView->superview());
    // With the video up, the back button closes just the video: the video view leaves its parent
    // while the detail stays in place.
    ASSERT_TRUE(ui::TestDriver().tap("topViewButton"));
    EXPECT_FALSE(detail->videoView->superview());
    EXPECT_TRUE(detail->view()->superview());
}

TEST_F(ReadyWorkout, WorkoutTileShowsTitleTimeAndTheOwnPlaceholder) {
    auto group = makeWorkout({{0, 30}}, {0});
    auto tile = WorkoutCollectionCell::create({0, 0, 251, 196});
    EXPECT_EQ(tile->lessonImageView()->contentMode(), ui::ContentMode::ScaleAspectFill);
    group.setBIsOwn(true);
    tile->updateWithLessonGroup(group);  // no picture in Documents
    EXPECT_EQ(tile->lessonImageView()->image(), gfx::Image::named("Default_iPad.jpg"));
    // The placeholder is fitted whole into the tile, unlike the mode a new tile starts with, which
    // fills and crops.
    EXPECT_EQ(tile->lessonImageView()->contentMode(), ui::ContentMode::ScaleAspectFit);
    EXPECT_EQ(tile->lessonTitle()->text(), group.title());  // markup included
    EXPECT_EQ(tile->lessonTime()->text(), "7 min");
    // A reused tile must not show the previous workout's picture while it waits for its own.
    tile->prepareForReuse();
    EXPECT_FALSE(tile->lessonImageView()->image());
    group.setBIsOwn(false);
    // For a workout that isn't the user's own, a null second argument leaves the picture empty;
    // the placeholder isn't used for it.
    tile->updateWithLessonGroup(group, nullptr);
    EXPECT_FALSE(tile->lessonImageView()->image());
}

}  // namespace
