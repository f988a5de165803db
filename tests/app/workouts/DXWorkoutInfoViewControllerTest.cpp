/*
 * Runs the workout info screen inside the home navigation controller on phone and tablet layouts.
 * A test builds a small workout from the exercises of packaged workout 1, or takes that workout
 * itself, pushes the screen, taps it, and then reads the navigation stack, the counters and the
 * sent events. The start tests set up the files first, either copied onto the device or served by
 * a local content peer with a scripted fault, because the tap decides between playing and
 * downloading. Device, download manager, database and counters are shared objects, so they must be
 * prepared before the screen that uses them is opened.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "HomeScreenFixture.h"
#include "app/core/CRFileUtils.h"
#include "app/core/FitnessLesson.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonInfo.h"
#include "app/core/RealtimeTableLesson.h"
#include "app/core/TableLesson.h"
#include "app/core/WorkoutDatabase.h"
#include "app/workouts/DXWorkoutInfoCell.h"
#include "app/workouts/DXWorkoutInfoCollectionCell.h"
#include "app/workouts/DXWorkoutInfoViewController.h"
#include "app/workouts/DownloadFileManager.h"
#include "app/workouts/ExerciseViewController.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "content/ContentPeer.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/TableView.h"
#include "support/Waiting.h"

using namespace hometest;
using peers::ContentFault;
using peers::ContentPeer;

namespace {

// Notes what had been counted when a screen was pushed.
class PushWatcher : public ui::NavigationControllerDelegate {
  public:
    // Runs before the pushed screen appears, so the counter value it reads is the one from before
    // any work done after the push. Other screens, such as the info screen itself, fail the cast
    // and leave no entry.
    void willShowViewController(ui::NavigationController&,
                                const std::shared_ptr<ui::ViewController>& vc, bool) override {
        if (std::dynamic_pointer_cast<RealtimeLessonsGroupViewController>(vc))
            startedAtPush.push_back(
                DXQVCManager::defaultManager()->doubleCounters().count("started_workouts_count"));
    }
    // Gains one entry for each player push, so comparing it with a one-element list checks the
    // number of pushes as well as the count at that moment.
    std::vector<std::size_t> startedAtPush;
};

// One timed step of a built workout. The index is the sort key and may differ from the slot's
// place in the vector, which picks the exercise it borrows.
struct Slot {
    std::int64_t index;
    std::int64_t seconds;
};

class WorkoutInfoScreen : public HomeFixture {
  protected:
    // The package list is installed before the home screen is shown, so the home screen is first
    // built with workout 1 listed.
    void SetUp() override {
        HomeFixture::SetUp();
        ASSERT_TRUE(base::files::createDirectories(CRFileUtils::documentsDirectory()).ok());
        packages({"1"});
        showHome();
    }

    // A workout of the packaged exercises: slots in the given order, table slots with these
    // lesson indexes.
    static RealtimeLessonsGroup makeWorkout(const std::vector<Slot>& slots,
                                            const std::vector<std::int64_t>& tableIndexes) {
        // Workout 1 lends its exercises by position: slot i takes the i-th sorted lesson whatever
        // index the slot is given. Asking for more slots or tables than workout 1 has makes at()
        // throw.
        auto source = RealtimeLessonsGroup::lessonsGroupByGroupId(1);
        auto lessons = source.sortedRealtimeItems();
        auto tables = source.sortedTableLessons();
        auto group = RealtimeLessonsGroup::createObject();
        // The id reappears in the select event as "event:workouts/select/77", and the lower-case
        // title lets a test see the capitalised form the screen shows.
        group.setGroupId(77);
        group.setTitle("leg day");
        group.setDescriptionText("Strong legs in a few minutes.");
        group.setPreviewImageId("12");
        for (std::size_t i = 0; i < slots.size(); ++i) {
            auto info = RealtimeLessonInfo::createObject();
            info.setIndex(slots[i].index);
            info.setDuration(slots[i].seconds);
            info.setRealtimeLesson(lessons.at(i).realtimeLesson());
            // The group is never handed a list of slots. Each slot points to its group, and
            // sortedRealtimeItems() later finds the slots through that link.
            info.setRealtimeLessonsGroup(group);
        }
        for (std::size_t i = 0; i < tableIndexes.size(); ++i) {
            auto table = RealtimeTableLesson::createObject();
            table.setLessonIndex(tableIndexes[i]);
            table.setTableLesson(tables.at(i).tableLesson());
            table.setRealtimeGroup(group);
        }
        WorkoutDatabase::shared()->saveContext();
        return group;
    }
    // Counts in the same sorted order that makeWorkout() borrows from, so tableTitle(i) is the
    // title of the i-th table it creates.
    static std::string tableTitle(std::size_t i) {
        return RealtimeLessonsGroup::lessonsGroupByGroupId(1)
            .sortedTableLessons()
            .at(i)
            .tableLesson()
            .lessonTitle();
    }

    std::shared_ptr<DXWorkoutInfoViewController> open(const RealtimeLessonsGroup& workout) {
        auto info =
            DXWorkoutInfoViewController::create(std::make_shared<RealtimeLessonsGroup>(workout));
        // Pushed without animation and then settled, so the callers can read the views and records
        // straight after open() returns.
        nav->pushViewController(info, false);
        settle();
        return info;
    }
    // Follows the slot order but drops a slot whose lesson id has no FitnessLesson, so the result
    // can be shorter than the slot list.
    static std::vector<FitnessLesson> exercisesOf(const RealtimeLessonsGroup& workout) {
        std::vector<FitnessLesson> out;
        for (const auto& slot : workout.sortedRealtimeItems())
            if (auto f = FitnessLesson::fitnessLessonById(slot.realtimeLesson().id()))
                out.push_back(f);
        return out;
    }
    static void putFiles(const RealtimeLessonsGroup& workout) {
        for (const auto& f : exercisesOf(workout)) {
            // Real media: a file on the device counts only when it plays.
            auto media = [](const char* name) {
                return base::files::join(ContentPeer::defaultMediaDir(), name);
            };
            // Overwriting is needed because copy_file throws when the target exists, which happens
            // when a file is left from before or two slots use the same exercise.
            std::filesystem::copy_file(media("sound_en.mp3"), f.soundPath(),
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(media("video.mp4"), f.videoPath(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    void startPeer() {
        ContentPeer::Options options;
        options.resourcesDir.clear();
        peer = ContentPeer::start(options);
        ASSERT_TRUE(peer);
        // The address is known only once the peer runs, so the variable is set last. Tests call
        // this before they open the screen and tap Start.
        setenv("CORVANA_CONTENT_URL", peer->baseUrl().c_str(), 1);
    }
    // A start leaves two traces, a counter and an event, and neither may be there.
    bool nothingStarted() const {
        return counter("started_workouts_count") == 0 && !sent("event:workout/select/start");
    }
    // Searches the whole stack and not just the top, so a player covered by another screen is
    // still found.
    bool playerShown() {
        for (auto& vc : nav->viewControllers())
            if (std::dynamic_pointer_cast<RealtimeLessonsGroupViewController>(vc)) return true;
        return false;
    }

    // CRM page views of the exercise info path.
    static int exerciseInfoEvents() {
        int n = 0;
        for (const auto& e : DXQVCManager::defaultManager()->trackedEvents()) {
            // The title is looked up before it is compared because an event may carry none. The id
            // alone is not enough for a match, as the title must be "Exercise info" too.
            auto title = e.params.find("title");
            if (e.eventId == 100 && title != e.params.end() && title->second == "Exercise info")
                ++n;
        }
        return n;
    }

    // Keeps the peer alive until the fixture is destroyed. Stays null in the tests that do not
    // call startPeer().
    std::unique_ptr<ContentPeer> peer;
};

}  // namespace

TEST_F(WorkoutInfoScreen, LoadShowsTheWorkoutAndRecordsTheView) {
    auto info = open(makeWorkout({{0, 30}}, {0}));
    // The workout is stored as "leg day". The capitalised form is expected both here and in the
    // first line of the header text.
    EXPECT_EQ(info->title(), "Leg Day");
    EXPECT_EQ(info->startButton()->titleForState(ui::ControlState::Normal),
              std::optional<std::string>("Start Workout"));
    ASSERT_TRUE(info->headerLabel()->attributedText());
    EXPECT_EQ(info->headerLabel()->attributedText()->string(),
              "Leg Day\nStrong legs in a few minutes.");
    EXPECT_EQ(info->headerLabel()->frame().size.width, 320 - 60);
    EXPECT_EQ(info->exercisesTableView()->contentInset().bottom, 55);
    // Nothing has been tapped yet, so opening the screen is enough to cause these three records.
    EXPECT_TRUE(sent("screen:workout"));
    EXPECT_TRUE(sent("event:workouts/select/77"));
    EXPECT_EQ(counter("viewed_workouts_count"), 1);
}

TEST_F(WorkoutInfoScreen, ExerciseSetsFollowTheirLessonIndexOnPhoneAndTablet) {
    // Tables 0, 1 and 2 get the lesson indexes 2, 0 and 1. In ascending index order that is table
    // 1, then table 2, then table 0, which is the expected list below.
    auto workout = makeWorkout({{0, 30}}, {2, 0, 1});
    const std::vector<std::string> expected = {tableTitle(1), tableTitle(2), tableTitle(0)};

    auto phone = open(workout);
    ASSERT_TRUE(phone->exercisesTableView());
    EXPECT_FALSE(phone->exercisesCollectionView());
    std::vector<std::string> rows;
    for (int i = 0; i < phone->exercisesTableView()->numberOfRowsInSection(0); ++i) {
        auto cell = std::dynamic_pointer_cast<DXWorkoutInfoCell>(
            phone->exercisesTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(i, 0)));
        ASSERT_TRUE(cell);
        rows.push_back(cell->lessonTitle()->text());
    }
    EXPECT_EQ(rows, expected);

    // The device is switched before the home and info screens are built again, since a screen is
    // laid out for the device it finds. The same workout must now fill a grid in place of a table.
    ui::Device::current().setPad();
    showHome();  // a tablet-sized window
    auto tablet = open(workout);
    ASSERT_TRUE(tablet->exercisesCollectionView());
    EXPECT_FALSE(tablet->exercisesTableView());
    std::vector<std::string> items;
    for (int i = 0; i < 3; ++i) {
        auto cell = std::dynamic_pointer_cast<DXWorkoutInfoCollectionCell>(
            tablet->exercisesCollectionView()->cellForItemAtIndexPath(
                ui::IndexPath::forItem(i, 0)));
        ASSERT_TRUE(cell);
        items.push_back(cell->lessonTitle()->attributedText()->string());
    }
    // The grid puts a running number and two spaces before the title. The number is the place on
    // screen counted from 1, not the lesson index, which is 0 for the first item.
    EXPECT_EQ(items, (std::vector<std::string>{"1  " + expected[0], "2  " + expected[1],
                                               "3  " + expected[2]}));
}

TEST_F(WorkoutInfoScreen, StepsFollowTheSlotIndexesWithTheirOwnDurations) {
    // The slots are created in the order 3, 1, 2 with 30, 10 and 20 seconds. Sorted by index the
    // durations must read 10, 20, 30, which shows that each one moved with its slot.
    auto workout = makeWorkout({{3, 30}, {1, 10}, {2, 20}}, {0});
    auto lessons = RealtimeLessonsGroup::lessonsGroupByGroupId(1).sortedRealtimeItems();
    auto info = open(workout);
    auto steps = info->timedLessons();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].index(), 1);
    EXPECT_EQ(steps[1].index(), 2);
    EXPECT_EQ(steps[2].index(), 3);
    EXPECT_EQ(steps[0].duration(), 10u);
    EXPECT_EQ(steps[1].duration(), 20u);
    EXPECT_EQ(steps[2].duration(), 30u);
    // The first step has index 1, which was the second slot created, so it must carry the second
    // borrowed lesson.
    EXPECT_EQ(RealtimeLesson(steps[0].lesson().object()).id(), lessons[1].realtimeLesson().id());
}

TEST_F(WorkoutInfoScreen, StartWithEveryFilePresentPushesThePlayerThenCounts) {
    auto workout = RealtimeLessonsGroup::lessonsGroupByGroupId(1);
    // With sound and video in place for each exercise there is nothing to download, so the tap can
    // lead straight to the player.
    putFiles(workout);
    auto watcher = std::make_shared<PushWatcher>();
    nav->setDelegate(watcher);
    auto info = open(workout);

    // No settle() follows this tap: the player has to be on the stack by the time the tap returns.
    ASSERT_TRUE(driver.tap(info->startButton()));
    EXPECT_FALSE(DownloadFileManager::sharedManager()->downloadingAlertContainer());
    auto player =
        std::dynamic_pointer_cast<RealtimeLessonsGroupViewController>(nav->topViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(watcher->startedAtPush, (std::vector<std::size_t>{0}));  // counted after the push
    EXPECT_EQ(counter("started_workouts_count"), 1);
    EXPECT_TRUE(sent("event:workout/select/start"));
    EXPECT_EQ(player->tempo(), 2);
    EXPECT_EQ(player->currentRealtimeLessonsGroup().groupId(), 1);
    // The player reports to the home screen and not to the info screen that pushed it. The cast
    // gives the home screen's delegate base, the type the player holds.
    EXPECT_EQ(player->delegate().get(),
              static_cast<RealtimeLessonsViewControllerDelegate*>(home.get()));
    EXPECT_EQ(player->timedLessons().size(), workout.sortedRealtimeItems().size());
}

TEST_F(WorkoutInfoScreen, StoppedDownloadOpensNoPlayerAndRecordsNothing) {
    startPeer();
    auto workout = makeWorkout({{0, 30}}, {0});
    auto exercise = exercisesOf(workout).at(0);
    // A slow sound file keeps the download running long enough for its alert to be found and the
    // stop button tapped.
    peer->script(ContentPeer::soundPath("en", exercise.soundId()),
                 ContentFault::slowBody(1000, 0.2));
    auto info = open(workout);

    ASSERT_TRUE(driver.tap(info->startButton()));
    settle();
    auto manager = DownloadFileManager::sharedManager();
    ASSERT_TRUE(manager->downloadingAlert());
    ASSERT_TRUE(driver.tap(manager->downloadingAlert()->stopButton()));
    settle();
    // The condition never becomes true, so the loop runs for its full time limit instead of
    // returning early.
    base::RunLoop::main().runUntil([] { return false; }, 0.5);  // anything late lands now

    EXPECT_FALSE(playerShown());
    EXPECT_EQ(nav->topViewController(), info);
    EXPECT_TRUE(nothingStarted());
}

TEST_F(WorkoutInfoScreen, FailedDownloadOpensNoPlayerAndRecordsNothing) {
    startPeer();
    auto workout = makeWorkout({{0, 30}}, {0});
    auto exercise = exercisesOf(workout).at(0);
    // Scripted before the tap, so the very first request for the sound is answered with the
    // failure.
    peer->script(ContentPeer::soundPath("en", exercise.soundId()), ContentFault::notFound());
    auto info = open(workout);

    ASSERT_TRUE(driver.tap(info->startButton()));
    settle();
    // The wait is on the manager's own running state, because a failed download need not be over
    // after one settle().
    ASSERT_TRUE(testsupport::runUntilMovingTheClock(
        [] { return !DownloadFileManager::sharedManager()->isRunning(); }));
    settle();

    EXPECT_FALSE(playerShown());
    EXPECT_TRUE(nothingStarted());
    EXPECT_FALSE(ui::AlertView::visibleAlerts().empty());  // the download manager's own alert
}

TEST_F(WorkoutInfoScreen, WorkoutWithoutSlotsIsRefusedWithoutDownloadOrRecords) {
    // One table but no slots: the list has a row to show, yet there is nothing to play.
    auto info = open(makeWorkout({}, {0}));
    ASSERT_TRUE(driver.tap(info->startButton()));
    settle();
    EXPECT_FALSE(playerShown());
    EXPECT_FALSE(DownloadFileManager::sharedManager()->downloadingAlert());
    // Exactly one alert is expected, the refusal itself, and the check above makes sure that no
    // download alert was raised.
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_TRUE(nothingStarted());
}

TEST_F(WorkoutInfoScreen, BackReturnsToTheHomeScreen) {
    // A blank screen lies between home and info. Going back one step would leave two controllers,
    // so the single one expected below shows that the button returns to the root.
    nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    auto info = open(makeWorkout({{0, 30}}, {0}));
    ASSERT_EQ(nav->viewControllers().size(), 3u);
    info->leftButtonPressed(nullptr);
    settle();
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), home);
}

TEST_F(WorkoutInfoScreen, PhoneRowOpensTheExerciseScreenAndRecordsTheView) {
    auto info = open(makeWorkout({{0, 30}}, {0}));
    // makeWorkout() borrowed this table lesson for its only table, so row 0 must open the same
    // lesson id.
    const auto tableLesson =
        RealtimeLessonsGroup::lessonsGroupByGroupId(1).sortedTableLessons().at(0).tableLesson();
    ASSERT_TRUE(info->exercisesTableView()->tapRow(ui::IndexPath::forRow(0, 0)));
    settle();
    auto exercise =
        std::dynamic_pointer_cast<ExerciseViewController_iPhone>(nav->topViewController());
    ASSERT_TRUE(exercise);
    EXPECT_EQ(exercise->tableLesson()->lessonId(), tableLesson.lessonId());
    // The row must not stay selected once its exercise screen has opened.
    EXPECT_FALSE(info->exercisesTableView()->indexPathForSelectedRow());
    EXPECT_TRUE(sent("screen:ExerciseScreen_" + tableLesson.lessonId()));
    EXPECT_EQ(exerciseInfoEvents(), 1);
    EXPECT_EQ(counter("viewed_exercises_count"), 1);
}

TEST_F(WorkoutInfoScreen, TabletGridOpensAPopupAndRecordsNothing) {
    ui::Device::current().setPad();
    showHome();
    // Two tables are needed because the tap below goes to the second item.
    auto info = open(makeWorkout({{0, 30}}, {0, 1}));
    ASSERT_TRUE(info->exercisesCollectionView()->tapItem(ui::IndexPath::forItem(1, 0)));
    settle();
    // On the tablet the exercise is looked up as a popup over the info screen, not as the top of
    // the navigation stack.
    auto popup = std::dynamic_pointer_cast<ExerciseViewController_iPad>(
        ui::PopupPresenter::popupViewController(info));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->delegate().lock().get(),
              static_cast<ExerciseViewControllerDelegate*>(info.get()));
    // The exercise screen records its own page view; this path adds none of the row's records.
    EXPECT_EQ(exerciseInfoEvents(), 0);
    EXPECT_EQ(counter("viewed_exercises_count"), 0);
    // Searching backwards from position 0 can match only at the very start of the string, so this
    // is a prefix test on each recorded hit.
    for (const auto& hit : analytics())
        EXPECT_EQ(hit.rfind("screen:ExerciseScreen_", 0), std::string::npos);

    // Calls the delegate method directly on the info screen, which must then take the popup down.
    info->exerciseViewViewDidClose();
    settle();
    EXPECT_FALSE(ui::PopupPresenter::popupViewController(info));
}
