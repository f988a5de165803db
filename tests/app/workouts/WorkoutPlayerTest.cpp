/*
 * Drives the workout player through whole or partial workouts and checks what the user would see
 * and hear: pause screens, countdown, sound cues, stops of the video, layout and the end state it
 * reports. The fixture lays out video files and puts a navigation controller in a window; start()
 * pushes a player there, and passPauseScreen() and advanceTo() bring it to the moment a test
 * needs. Tests move time with ui::TestDriver::advance. Results collect in the delegate, the rating
 * counter and the shared sound log, so a test that looks at one stretch of time clears the log
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/core/AppSettings.h"
#include "app/core/CRFileUtils.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Model.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonVideo.h"
#include "app/core/TableLesson.h"
#include "app/look/MyNavigationController.h"
#include "app/workouts/LessonImageInfoViewController.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "content/ContentPeer.h"
#include "platform/base/BaseTestSupport.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/SoundLog.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "support/ScreenReference.h"

namespace {

namespace fs = std::filesystem;

// Video ids of the test exercises: 1 is the 4 s video, 6 the 6 s one; 404 has no file.
constexpr std::int64_t kFourSecondVideo = 1;
constexpr std::int64_t kSixSecondVideo = 6;
constexpr std::int64_t kMissingVideo = 404;

// Keeps the reported end states in order, so a test can check the number of reports as well as
// their value. In these tests 0 comes from a workout played to its end and 1 from one left early.
class RecordingDelegate : public RealtimeLessonsViewControllerDelegate {
  public:
    void onEndedWorkout(const RealtimeLessonsGroup&, std::int32_t state) override {
        states.push_back(state);
    }
    std::vector<std::int32_t> states;
};

// The phone player, noting at which step each pause screen comes.
class RecordingPlayer : public RealtimeLessonsViewController_iPhone {
  public:
    void presentLessonInfoVC() override {
        // Noted before the base call, so the index is the one the player held when it asked for
        // the pause screen.
        pauseScreensAt.push_back(currentLessonIndex());
        RealtimeLessonsViewController_iPhone::presentLessonInfoVC();
    }
    std::vector<std::uint64_t> pauseScreensAt;
};

// GoogleTest builds a new fixture object for each test, so the delegate and the rating counter
// start empty. Cases looped inside one test share them, and reports of earlier cases are still
// there.
class WorkoutPlayer : public ::testing::Test {
  protected:
    void SetUp() override {
        media::PlayerItem::setLoadsOnMainLoop(true);
        ui::Device::current().setPhone(568);
        MyNavigationController::setup();  // the bar look, as at start-up
        media::SoundLog::shared().clear();
        std::string docs = CRFileUtils::documentsDirectory();
        fs::create_directories(docs);
        // copy_file without an overwrite option throws when the target exists, so the documents
        // directory must not hold these files when a test begins. The name carries the video id,
        // as in video_1.mp4.
        fs::copy_file(peers::ContentPeer::defaultMediaDir() + "/video.mp4",
                      docs + "/video_" + std::to_string(kFourSecondVideo) + ".mp4");
        // The 6 s video lies in the data folder beside this source file and is found through
        // __FILE__.
        fs::copy_file(fs::path(__FILE__).parent_path() / "data" / "video_6s.mp4",
                      docs + "/video_" + std::to_string(kSixSecondVideo) + ".mp4");
        window_ = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        home_ = std::make_shared<ui::ViewController>();
        nav_ = MyNavigationController::create(home_);
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
        // The handler captures this, so the subscription must not outlive the fixture; TearDown
        // drops it.
        ratingObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            RealtimeLessonsGroupViewController::kShowRatingAlertNotification,
            [this](const base::Notification&) { ++ratingAlerts; });
    }
    void TearDown() override { ratingObserver_.reset(); }

    // Makes a timed step, creating the exercise on first use of its id. A later call with the same
    // id gets the stored exercise back and ignores videoId: after step("9", 3), a call step("9",
    // 10, kSixSecondVideo) would still play the 4 s video. The seconds belong to the timed step,
    // so they may differ from call to call.
    static RealtimeTimedLesson step(const std::string& id, std::uint64_t seconds,
                                    std::int64_t videoId = kFourSecondVideo) {
        RealtimeLesson lesson = RealtimeLesson::lessonById(id);
        if (!lesson) {
            lesson = RealtimeLesson::createObject();
            lesson.setId(id);
            lesson.setTitle("exercise " + id);
            auto video = RealtimeLessonVideo::createObject();
            video.setVideoId(videoId);
            lesson.addVideosObject(video);
        }
        return RealtimeTimedLesson(lesson, seconds);
    }

    // Builds the phone player directly instead of through playerForDevice, so that the recording
    // subclass is used. Tempo, light mode and delegate are set before the push, because the push
    // brings the player on screen and the workout begins. Tempo 1 is the fast one; the default
    // here is 2.
    std::shared_ptr<RecordingPlayer> start(const std::vector<RealtimeTimedLesson>& steps,
                                           std::int32_t tempo = 2) {
        // A non-fatal check: a refused step list marks the test as failed but the player is still
        // built.
        EXPECT_TRUE(RealtimeLessonsGroupViewController::validateLessons(steps));
        auto player = std::make_shared<RecordingPlayer>();
        player->initWithLessons(steps);
        player->setChangeLightMode(false);
        player->setTempo(tempo);
        player->setDelegate(delegate);
        nav_->pushViewController(player, false);
        return player;
    }

    // Lets time run until the player shows a pause screen, then until it has handed back.
    static void passPauseScreen(const std::shared_ptr<RecordingPlayer>& player) {
        // Waits at most 200 steps of 0.1 s, so a player that shows no pause screen fails the
        // assertion after 20 s of simulated time instead of looping for good.
        for (int i = 0; i < 200 && !player->lessonInfoViewController(); ++i)
            ui::TestDriver::advance(0.1);
        // A fatal assertion returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_TRUE(player->lessonInfoViewController());
        ui::TestDriver::advance(10.0);  // its own countdown
        // The slide away takes time of its own after the ten seconds, and the player is checked
        // once that has passed too.
        ui::TestDriver::advance(ui::ViewController::kModalTransitionDuration);
        ASSERT_FALSE(player->lessonInfoViewController());
    }

    static std::vector<std::string> sounds() { return media::SoundLog::shared().whats(); }
    // Runs time in small steps until the count is at or below the wanted value. It cannot go back,
    // so values asked for in a row must fall. It stops within 0.05 s after the tick, which leaves
    // nearly a full second before the next one. One call covers at most 1000 steps, 50 s, and
    // checks nothing itself.
    static void advanceTo(const std::shared_ptr<RecordingPlayer>& player, std::int64_t left) {
        for (int i = 0; i < 1000 && player->timerValue() > left; ++i) ui::TestDriver::advance(0.05);
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // Counts posts of the rating notification: one is expected after a workout played to its end,
    // none after leaving from the first pause screen.
    int ratingAlerts = 0;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::ViewController> home_;
    std::shared_ptr<MyNavigationController> nav_;
    base::Subscription ratingObserver_;
};

// The sounds of one pause screen that counts down to its end, in order.
const std::vector<std::string> kPauseCues = {"1104", "1104", "1104", "svist.mp3"};

// The sounds of one step. Beeps come at 4, 3 and 2 seconds left and the closing sound at 1, so a
// step of 5 s or more has three beeps. A 3 s step starts at 3 and its first tick lands on 2, which
// leaves one beep.
std::vector<std::string> stepCues(int beeps) {
    std::vector<std::string> out(beeps, "1104");
    out.push_back("smallSvist.m4a");
    return out;
}

// Flattens the groups into one list, so an expected sound log can be written as pause cues and
// step cues in playing order.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST_F(WorkoutPlayer, PlaysAWholeWorkoutWithPauseScreensOnlyBeforeNewPages) {
    // "7a" and "7b" are two sides of one exercise and share a page, so four steps make three
    // pages.
    auto player = start({step("1", 10), step("7a", 5), step("7b", 5), step("9", 3)});
    EXPECT_EQ(player->tableLessonCount(), 3u);
    ASSERT_TRUE(player->pageControl);
    EXPECT_EQ(player->pageControl->numberOfPages(), 3);

    // Three pause screens of 10 s and 23 s of steps come to 53 s plus the transitions, so 120 s is
    // ample.
    ui::TestDriver::advance(120);

    // Step 2 is absent: "7b" follows "7a" on the same page and starts without a pause.
    EXPECT_EQ(player->pauseScreensAt, (std::vector<std::uint64_t>{0, 1, 3}));
    // The two neighbouring stepCues(3) are the sides "7a" and "7b", with no pause cues between
    // them.
    EXPECT_EQ(sounds(), join({kPauseCues, stepCues(3), kPauseCues, stepCues(3), stepCues(3),
                              kPauseCues, stepCues(1)}));
    EXPECT_EQ(delegate->states, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(ratingAlerts, 1);
    EXPECT_FALSE(player->isTicking());
}

TEST_F(WorkoutPlayer, CuesFallOnTheSecondsLeftOfATenSecondStep) {
    auto player = start({step("1", 10), step("9", 3)});
    passPauseScreen(player);
    // Drops the cues of the pause screen, so that what follows belongs to the step.
    media::SoundLog::shared().clear();
    std::vector<std::pair<std::int64_t, std::string>> heard;  // seconds left when each cue sounded
    for (int i = 0; i < 10; ++i) {
        // The log grows across the loop; the entries from this count on are the ones made in the
        // second just run.
        std::size_t before = media::SoundLog::shared().count();
        ui::TestDriver::advance(1.0);
        auto entries = media::SoundLog::shared().entries();
        for (std::size_t k = before; k < entries.size(); ++k)
            heard.emplace_back(player->timerValue(), entries[k].what);
        // In the tenth second the player moves to the next step, so the count no longer belongs to
        // this one and is not compared.
        if (i < 9) {
            EXPECT_EQ(player->timerValue(), 9 - i);
        }
    }
    using P = std::pair<std::int64_t, std::string>;
    // The ticks at 9 to 5 seconds left are silent.
    EXPECT_EQ(heard,
              (std::vector<P>{{4, "1104"}, {3, "1104"}, {2, "1104"}, {1, "smallSvist.m4a"}}));
    EXPECT_EQ(player->currentLessonIndex(), 1u);  // switched at the tenth second
}

TEST_F(WorkoutPlayer, BackFromTheFirstPauseScreenReportsLeftEarly) {
    auto player = start({step("1", 10), step("9", 3)});
    ui::TestDriver::advance(1.0);
    auto pauseScreen = player->lessonInfoViewController();
    ASSERT_TRUE(pauseScreen);
    EXPECT_EQ(pauseScreen->title(), "GET READY");  // upper-cased "txt_prepare"
    // Calls the button's handler directly; the sender may be null here.
    pauseScreen->leftButtonPressed(nullptr);
    ui::TestDriver::advance(1.0);
    EXPECT_EQ(delegate->states, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(ratingAlerts, 0);
    EXPECT_FALSE(player->isTicking());
    // Longer than the 10 s countdown of the abandoned pause screen, so a countdown still running
    // would show up as a second report.
    ui::TestDriver::advance(30);
    EXPECT_EQ(delegate->states.size(), 1u);
}

TEST_F(WorkoutPlayer, ATapFreezesTheCountAndTheNextCueComesOneSecondAfterResuming) {
    auto player = start({step("1", 10), step("9", 3)});
    passPauseScreen(player);
    // Leaves the count at 5, at most 0.05 s after its tick.
    advanceTo(player, 5);
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tap(player->backgroundPause));
    EXPECT_TRUE(player->isPaused());
    media::SoundLog::shared().clear();
    // Longer than the 5 s left, so a count that went on would have run out and sounded its cues.
    ui::TestDriver::advance(7.0);
    EXPECT_EQ(player->timerValue(), 5);
    EXPECT_TRUE(sounds().empty());

    ASSERT_TRUE(driver.tap(player->backgroundPause));
    // Resuming begins a whole new second instead of using up what was left of the old one: nothing
    // sounds at 0.99 s, and the tick to 4 with its beep has come by 1.01 s.
    ui::TestDriver::advance(0.99);
    EXPECT_TRUE(sounds().empty());
    ui::TestDriver::advance(0.02);
    EXPECT_EQ(player->timerValue(), 4);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"1104"}));
}

TEST_F(WorkoutPlayer, TwoTapsOnThePauseScreenHandBackOnceAndStartOneTick) {
    auto player = start({step("1", 10), step("9", 3)});
    ui::TestDriver::advance(1.0);
    auto pauseScreen = player->lessonInfoViewController();
    ASSERT_TRUE(pauseScreen);
    // This driver works on the pause screen's own view, so the taps go to that screen.
    ui::TestDriver driver(pauseScreen->view());
    EXPECT_TRUE(driver.tapAt({160, 300}));
    EXPECT_TRUE(pauseScreen->isViewLoaded());
    // The result is left unchecked because the tap may or may not land during the slide; what
    // matters is that it has no further effect.
    driver.tapAt({160, 300});  // still on screen while it slides away
    ui::TestDriver::advance(ui::ViewController::kModalTransitionDuration);
    ASSERT_FALSE(player->lessonInfoViewController());
    // If both taps handed back, two ticks could run side by side and the count would fall by more
    // than 3 in the next 3 s.
    std::int64_t left = player->timerValue();
    ui::TestDriver::advance(3.0);
    EXPECT_EQ(player->timerValue(), left - 3);
}

TEST_F(WorkoutPlayer, TheFirstWorkoutOfAFreshInstallationSwitchesTrainingFlagAndVoiceOff) {
    struct Case {
        bool firstLaunch;
        bool leave;
        bool voiceAfter;
    };
    // The training flag ends up off in each case, whether the workout is finished or left. The
    // voice is switched off only where the flag was on at the start, so the third case keeps it.
    const Case cases[] = {{true, false, false}, {true, true, false}, {false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "first launch " << c.firstLaunch << ", leave " << c.leave);
        AppSettings::setBIsBaseTrainingFirstLaunch(c.firstLaunch);
        // Switched on again for each case, as the case before may have left it off.
        AppSettings::setBUseVoiceInExercises(true);
        auto player = start({step("9", 3)});
        if (c.leave) {
            ui::TestDriver::advance(1.0);
            player->leftButtonPressed(nullptr);
        }
        // Covers the 10 s pause screen and the 3 s step when the workout is played through.
        ui::TestDriver::advance(30);
        EXPECT_FALSE(AppSettings::bIsBaseTrainingFirstLaunch());
        EXPECT_EQ(AppSettings::bUseVoiceInExercises(), c.voiceAfter);
        // The delegate is shared by the three cases, so the last state is the one this case
        // reported.
        EXPECT_EQ(delegate->states.back(), c.leave ? 1 : 0);
        ui::TestDriver::advance(1.0);
    }
}

TEST_F(WorkoutPlayer, HeldExercisesStopTheirVideoAtFixedCountdownValues) {
    struct Case {
        std::string id;
        std::uint64_t seconds;
        std::int64_t videoId;
        std::vector<std::pair<std::int64_t, bool>> heldAt;  // seconds left -> picture still
    };
    // Exercise "22" holds from 37 left, runs again at 20 and holds once more from 14, which is 6 s
    // later, the length of its video. "35" holds from 58. "22a" has no hold although it begins
    // with the same digits: the side letter is part of the id.
    const Case cases[] = {
        {"22",
         40,
         kSixSecondVideo,
         {{38, false}, {37, true}, {21, true}, {20, false}, {15, false}, {14, true}, {1, true}}},
        {"35", 60, kFourSecondVideo, {{59, false}, {58, true}, {1, true}}},
        {"22a", 40, kSixSecondVideo, {{37, false}, {14, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto player = start({step(c.id, c.seconds, c.videoId), step("9", 3)});
        passPauseScreen(player);
        // The values in a case fall from left to right because advanceTo() can only move forward.
        for (const auto& [left, held] : c.heldAt) {
            SCOPED_TRACE(::testing::Message() << "at " << left);
            advanceTo(player, left);
            EXPECT_EQ(player->isCurrentPauseManual(), held);
            // The flag alone would not show that the picture stands still, so the video player is
            // asked as well.
            if (held) {
                EXPECT_TRUE(player->player()->isPaused());
            }
        }
        // Leaves this player before the next case pushes its own onto the same navigation
        // controller.
        player->leftButtonPressed(nullptr);
        ui::TestDriver::advance(1.0);
    }
}

TEST_F(WorkoutPlayer, AStepLoadClearsTheHoldOfThePreviousStep) {
    // "37" in 20 s with a 4 s video holds from 18 left past its end.
    auto player = start({step("37", 20), step("22", 40, kSixSecondVideo)});
    passPauseScreen(player);
    advanceTo(player, 2);
    EXPECT_TRUE(player->isCurrentPauseManual());
    // Two seconds are left, and 100 steps of 0.05 s allow five for the switch to the next step.
    for (int i = 0; i < 100 && player->currentLessonIndex() == 0; ++i)
        ui::TestDriver::advance(0.05);
    EXPECT_EQ(player->currentLessonIndex(), 1u);
    // Read as soon as the index changes, so these are the values set by loading "22" and not by
    // its playback. Its hold begins at 37 and lasts 17 counts, which gives the 20 at which the
    // picture moves again.
    EXPECT_FALSE(player->isCurrentPauseManual());
    EXPECT_EQ(player->manualPauseStoppingTime(), 0);
    EXPECT_EQ(player->manualPauseBeginTime(), 37);
    EXPECT_EQ(player->manualPauseLessonValue(), 17);
}

TEST_F(WorkoutPlayer, FastTempoPlaysAtOnePointThreeOnlyWithoutAHold) {
    struct Case {
        std::string id;
        std::int64_t videoId;
        float rate;
    };
    // At 1.3 the picture 3 s into a step would already be at 3.9 s of the video, so a step that
    // holds at set countdown values keeps the normal rate even at the fast tempo.
    for (const auto& c : {Case{"1", kFourSecondVideo, 1.3f}, Case{"22", kSixSecondVideo, 1.0f}}) {
        SCOPED_TRACE(c.id);
        auto player = start({step(c.id, 30, c.videoId), step("9", 3)}, 1);
        passPauseScreen(player);
        ui::TestDriver::advance(0.5);
        EXPECT_FLOAT_EQ(player->player()->player()->rate(), c.rate);
        if (!player->manualPause()) {      // a held step stands still 3 s in
            // At 1.3 the 4 s video ends after about 3.1 s. With the 0.5 s above, 4.5 s have
            // passed, so the fast rate must have survived the restart.
            ui::TestDriver::advance(4.0);  // past a loop restart of the video
            EXPECT_FLOAT_EQ(player->player()->player()->rate(), c.rate);
        }
        player->leftButtonPressed(nullptr);
        ui::TestDriver::advance(1.0);
    }
}

TEST_F(WorkoutPlayer, AnUnplayableVideoIsReportedAndTheWorkoutGoesOn) {
    // Set up before the player exists, so that a message logged while the first step loads is
    // caught too.
    basetest::LogCapture log;
    auto player = start({step("1", 5, kMissingVideo), step("9", 3)});
    // The two pause screens and the 8 s of steps need 28 s plus transitions; the step without a
    // picture still takes its time.
    ui::TestDriver::advance(120);
    EXPECT_TRUE(log.contains("no playable video"));
    EXPECT_EQ(player->pauseScreensAt, (std::vector<std::uint64_t>{0, 1}));
    // The missing video does not count as leaving early.
    EXPECT_EQ(delegate->states, (std::vector<std::int32_t>{0}));
}

TEST_F(WorkoutPlayer, AWorkoutWithNoStepsOrAMissingExerciseIsRefusedWithAnAlert) {
    struct Case {
        std::vector<RealtimeTimedLesson> steps;
        std::int64_t code;
        std::string language, title, message;
    };
    // The second list has a sound first step and an empty entity as its second, so the check has
    // to look past the first entry.
    const Case cases[] = {
        {{},
         RealtimeLessonsGroupViewController::kNoStepsError,
         "en",
         "This workout cannot start",
         "This workout has no exercises."},
        {{step("1", 10), RealtimeTimedLesson(store::EntityObject(), 10)},
         RealtimeLessonsGroupViewController::kMissingExerciseError,
         "de",
         "Dieses Training kann nicht starten",
         "Eine Übung dieses Trainings fehlt. Bitte versuche es später noch einmal."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "error " << c.code);
        // Switched before the player is asked for, so the alert's title and message are expected
        // in this language.
        DXULocalizationManager::shared()->switchLanguage(c.language);
        auto result = RealtimeLessonsGroupViewController::playerForDevice(c.steps);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code(), c.code);
        RealtimeLessonsGroupViewController::showRefusal(result.error());
        // Fatal, because back() on an empty list would be undefined.
        ASSERT_FALSE(ui::AlertView::visibleAlerts().empty());
        auto alert = ui::AlertView::visibleAlerts().back();
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
    }
    // The alerts are not dismissed between the cases, so both are still up, one per refusal.
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 2u);
    EXPECT_TRUE(RealtimeLessonsGroupViewController::playerForDevice({step("1", 10)}));
}

TEST_F(WorkoutPlayer, PagesJoinTheTwoSidesOfAnExercise) {
    struct Case {
        std::vector<std::string> ids;
        std::uint64_t pages;
        std::map<std::uint64_t, std::uint64_t> map;
    };
    // The map goes from step index to page index. In the second case "3a" with "3b" and "6a" with
    // "6b" turn ten steps into eight pages; its empty map means that only the number of pages is
    // compared. The third case shows that repeating an id does not join pages, as only the sides
    // of an exercise do.
    const Case cases[] = {
        {{"1", "7a", "7b", "9"}, 3, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {{"1", "2", "3a", "3b", "4", "5", "6a", "6b", "7", "8"}, 8, {}},
        {{"1", "1"}, 2, {{0, 0}, {1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ids));
        std::vector<RealtimeTimedLesson> steps;
        for (const auto& id : c.ids) steps.push_back(step(id, 5));
        // No window is needed: the pages can be read from a player that is not on screen.
        auto player = RealtimeLessonsViewController_iPhone::create(steps);
        EXPECT_EQ(player->tableLessonCount(), c.pages);
        if (!c.map.empty()) {
            EXPECT_EQ(player->lessonIndexDictionary(), c.map);
        }
    }
}

TEST_F(WorkoutPlayer, LayoutFilesFollowTheDevice) {
    struct Case {
        bool pad;
        double height;
        std::string player, pause;
    };
    // The names are compared letter for letter, so the tablet player's unusual spelling has to
    // stay as it is unless the name used by the player changes with it.
    const Case cases[] = {
        {false, 568, "RealtimeLessonsViewController_iPhone_5",
         "LessonImageInfoViewController_iPhone_5"},
        {false, 480, "RealtimeLessonsViewController_iPhone_4",
         "LessonImageInfoViewController_iPhone_4"},
        {true, 1024, "ReltimeLessonsViewController_iPad", "LessonImageInfoViewController_iPad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        // The device is set before any controller is made, as the layout name depends on it.
        if (c.pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(c.height);
        auto result = RealtimeLessonsGroupViewController::playerForDevice({step("1", 10)});
        ASSERT_TRUE(result);
        auto player = *result;
        EXPECT_EQ(player->nibName(), c.player);
        EXPECT_FALSE(player->loadError()) << c.player;
        // The dots begin 50 points above the bottom edge of the view, whatever its height.
        EXPECT_EQ(player->pageControl->frame().y(), player->view()->frame().height() - 50);
        std::shared_ptr<LessonImageInfoViewController> pause;
        if (c.pad)
            pause = std::make_shared<LessonImageInfoViewController_iPad>();
        else
            pause = std::make_shared<LessonImageInfoViewController_iPhone>();
        EXPECT_EQ(pause->nibName(), c.pause);
        // Asking for the view loads the layout; before that there would be no load error to see.
        pause->view();
        EXPECT_FALSE(pause->loadError()) << c.pause;
    }
}

// Answers the pause screen with one table of the catalogue.
class TableAnswer : public LessonImageInfoDelegate {
  public:
    // Left empty, as the title expected on the screen comes from the table entry.
    FitnessLesson lessonInfoCurrentFitness() override { return {}; }
    TableLesson lessonInfoCurrentTableLesson() override { return table; }
    std::uint64_t lessonInfoCurrentIndex() override { return 1; }
    void lessonInfoDidClose() override {}
    void lessonInfoBackButtonPressed() override {}
    TableLesson table;
};

// On both phones, every exercise name of the catalogue shows whole on the pause screen, in every
// language: a long one wraps to a second line above the picture, at nearly its font.
TEST_F(WorkoutPlayer, EveryExerciseNameShowsWholeOnThePhonePauseScreen) {
    // Called for its effect alone, before the languages and the table entries are read.
    Model::instance();
    auto answer = std::make_shared<TableAnswer>();
    for (double height : {480.0, 568.0}) {
        ui::Device::current().setPhone(height);
        for (const auto& language : Model::availableLanguages()) {
            AppSettings::setCurrentLanguage(language.key);
            // Announces the new language before the tables are fetched, so the titles below are
            // read after the change.
            base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
            const auto tables = TableLesson::allObjects();
            // An empty catalogue would let the loop below pass without checking a single name.
            ASSERT_FALSE(tables.empty());
            for (const auto& table : tables) {
                SCOPED_TRACE(table.lessonTitle() + " " + std::to_string(int(height)));
                answer->table = table;
                auto pause = std::make_shared<LessonImageInfoViewController_iPhone>();
                // Set before the window shows the screen, so the delegate can answer when the view
                // is filled.
                pause->setDelegate(answer);
                auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
                window->setRootViewController(MyNavigationController::create(pause));
                window->makeKeyAndVisible();
                const auto& title = *pause->lbLessonTitle;
                ASSERT_EQ(title.currentTitle(), table.lessonTitle());
                // The text's rectangle must lie within the button's own bounds, or part of the
                // name would be cut off.
                EXPECT_TRUE(title.bounds().contains(title.titleRect()))
                    << title.titleRect().description();
                EXPECT_TRUE(pause->view()->bounds().contains(title.frame()));
                EXPECT_GE(title.titleFont().pointSize(),
                          LessonImageInfoViewController_iPhone::kMinimumTitleSize);
                // A second, stricter floor than the class's minimum is stated in points: 23 * 0.85
                // is 19.55.
                EXPECT_GE(title.titleFont().pointSize(), 23 * 0.85) << "barely shrunk";
                EXPECT_GE(pause->lessonImage->frame().minY(), title.frame().maxY());
            }
        }
    }
}

TEST_F(WorkoutPlayer, TwelveDotsFitOnEveryDevice) {
    std::vector<RealtimeTimedLesson> steps;
    // The ids "1" to "12" carry no side letters, so no pages are joined and there is one dot per
    // step.
    for (int i = 1; i <= 12; ++i) steps.push_back(step(std::to_string(i), 10));
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        if (pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(568);
        auto result = RealtimeLessonsGroupViewController::playerForDevice(steps);
        ASSERT_TRUE(result);
        auto dots = (*result)->pageControl;
        ASSERT_EQ(dots->numberOfPages(), 12);
        // The first and the last dot bound the row, so checking these two covers the dots between
        // them.
        EXPECT_GE(dots->dotRect(0).minX(), 0);
        EXPECT_LE(dots->dotRect(11).maxX(), dots->bounds().width());
    }
}

namespace {

::testing::AssertionResult matchesReference(const ui::TestDriver& driver, const std::string& name) {
    // The qualified name is needed: the local function of the same name hides the shared one,
    // which also takes the folder of the images.
    return testsupport::matchesReference(
        driver, fs::path(__FILE__).parent_path() / "data" / "reference", name);
}

}  // namespace

// The player and its pause screen against their reference images (rewritten with
// CORVANA_UPDATE_REFERENCES=1).
TEST_F(WorkoutPlayer, ScreenshotsShowCountdownTitleAndDots) {
    struct Case {
        bool pad;
        std::string name;
    };
    // The pause screen names the next exercise from its table entry.
    auto table = TableLesson::createObject();
    // The entry's id is derived from the exercise id "1", the first step below, so that the pause
    // screen finds this title.
    table.setLessonId(TableLesson::tableLessonIdForFitnessLessonId("1"));
    table.setLessonTitle("Jumping jacks");
    for (const auto& c : {Case{false, "phone_568"}, Case{true, "tablet"}}) {
        SCOPED_TRACE(c.name);
        if (c.pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(568);
        // The fixture applied the bar look while the device was a phone, so it is applied again
        // after the device is chosen.
        MyNavigationController::setup();
        // The fixture's window was sized before the device changed, so each case makes its own.
        auto win = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        auto nav = MyNavigationController::create(std::make_shared<ui::ViewController>());
        win->setRootViewController(nav);
        win->makeKeyAndVisible();
        auto result =
            RealtimeLessonsGroupViewController::playerForDevice({step("1", 10), step("9", 3)});
        ASSERT_TRUE(result);
        nav->pushViewController(*result, false);
        ui::TestDriver::advance(3.0);  // the pause screen counts
        ui::TestDriver driver;
        // The pause screen counts from 10, and 3 s have gone by.
        EXPECT_TRUE(driver.shows("00:07"));
        // The next exercise is named on every device (the tablet copies it into a label).
        EXPECT_TRUE(driver.shows("Jumping jacks")) << driver.describe();
        EXPECT_TRUE(matchesReference(driver, "pause_" + c.name));
        (*result)->lessonInfoViewController()->didClose();
        // Brings the 10 s step to 8 left. The reference image shows this moment, so a different
        // wait would need a new image.
        ui::TestDriver::advance(2.4);
        EXPECT_TRUE(driver.shows("00:08"));
        EXPECT_EQ((*result)->pageControl->numberOfPages(), 2);
        EXPECT_EQ((*result)->title(), "Exercise 1");
        EXPECT_TRUE(matchesReference(driver, "player_" + c.name));
        // Paused, the pause button shows it over the video; resumed, the screen is as before.
        ASSERT_TRUE(driver.tap((*result)->backgroundPause));
        ASSERT_TRUE((*result)->isPaused());
        // The paused screen has to differ from the playing one; otherwise the image would not
        // prove that the pause button shows.
        EXPECT_FALSE(matchesReference(driver, "player_" + c.name));
        EXPECT_TRUE(matchesReference(driver, "player_paused_" + c.name));
        // No time is advanced between the two taps, so the count is unchanged and the earlier
        // image must match again.
        ASSERT_TRUE(driver.tap((*result)->backgroundPause));
        EXPECT_TRUE(matchesReference(driver, "player_" + c.name));
        (*result)->leftButtonPressed(nullptr);
        ui::TestDriver::advance(1.0);
    }
}

namespace {
// Writes a rectangle as "x,y widthxheight". It serves failure messages and also lets two
// rectangles be compared as text, so that a mismatch prints both.
std::string rectText(const gfx::Rect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}
}  // namespace

// Turned on a tablet, the player and its pause screen lay out for the new size: the time left on
// the screen below the video, the dots below both.
TEST_F(WorkoutPlayer, ATurnedTabletKeepsTheTimeAndDotsOnScreenBelowTheVideo) {
    ui::Device::current().setPad();
    MyNavigationController::setup();
    auto win = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    auto nav = MyNavigationController::create(std::make_shared<ui::ViewController>());
    win->setRootViewController(nav);
    win->makeKeyAndVisible();
    // Steps of 30 s leave room for both turns without the player moving on to the next step.
    auto result =
        RealtimeLessonsGroupViewController::playerForDevice({step("1", 30), step("9", 30)});
    ASSERT_TRUE(result);
    auto player = *result;
    nav->pushViewController(player, false);
    ui::TestDriver::advance(1.0);
    ASSERT_TRUE(player->lessonInfoViewController());
    auto pause = player->lessonInfoViewController()->view();

    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn == 0 ? "landscape" : "portrait again");
        // The first pass turns the tablet to landscape and the second back to portrait. No time is
        // advanced in this loop, so the pause screen stays up and its layout has to follow the
        // turn at once.
        win->rotate();
        const gfx::Rect screen = win->bounds();
        for (const auto& sub : pause->subviews()) {
            if (sub->isHidden()) continue;
            // Taken into window coordinates, as a subview's own frame says nothing about its place
            // on the turned screen.
            auto frame = sub->convertRectToView(sub->bounds(), win.get());
            EXPECT_TRUE(screen.contains(frame)) << sub->outletName() << " " << rectText(frame);
            // btnInfo is the one visible element that need not be centred.
            if (sub->outletName() != "btnInfo")
                EXPECT_NEAR(frame.center().x, screen.width() / 2, 1) << sub->outletName();
        }
    }
    // Ends the pause screen without waiting for the rest of its countdown.
    player->lessonInfoViewController()->didClose();
    ui::TestDriver::advance(2.0);
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn == 0 ? "landscape" : "portrait again");
        win->rotate();
        ui::TestDriver::advance(0.5);
        // Read after the turn, because width and height have changed places.
        const gfx::Rect screen = win->bounds();
        auto inWindow = [&](const std::shared_ptr<ui::View>& v) {
            return v->convertRectToView(v->bounds(), win.get());
        };
        const gfx::Rect time = inWindow(player->timeLeftLable);
        const gfx::Rect dots = inWindow(player->pageControl);
        EXPECT_TRUE(screen.contains(time)) << rectText(time);
        EXPECT_TRUE(screen.contains(dots)) << rectText(dots);
        EXPECT_EQ(dots.width(), screen.width());
        // The video is compared with the time in landscape only; the checks on the screen edges
        // and the dots apply to both turns.
        if (turn == 0) {
            const gfx::Rect video =
                player->view()->convertRectToView(player->videoRect(), win.get());
            EXPECT_LE(video.maxY(), time.minY()) << rectText(video);
        }
        // Allows the time's frame to reach up to 10 points into that of the dots.
        EXPECT_LE(time.maxY(), dots.minY() + 10) << "the time sits above the dots";
        EXPECT_NEAR(time.center().x, screen.width() / 2, 1);
    }
    player->leftButtonPressed(nullptr);
    ui::TestDriver::advance(1.0);
}

// Under the navigation bar the view is shorter than its layout: the pause button and the video
// follow it, so the button ends at the screen's bottom and the video and the pause symbol sit in
// the middle of what shows.
TEST_F(WorkoutPlayer, PauseButtonAndVideoFillTheViewUnderTheBar) {
    struct Case {
        const char* name;
        bool pad;
        double height;
    };
    for (const auto& c : {Case{"phone_568", false, 568}, Case{"phone_480", false, 480},
                          Case{"tablet", true, 1024}}) {
        SCOPED_TRACE(c.name);
        if (c.pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(c.height);
        auto win = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        auto nav = MyNavigationController::create(std::make_shared<ui::ViewController>());
        win->setRootViewController(nav);
        win->makeKeyAndVisible();
        auto result =
            RealtimeLessonsGroupViewController::playerForDevice({step("1", 30), step("9", 30)});
        ASSERT_TRUE(result);
        auto player = *result;
        nav->pushViewController(player, false);
        ui::TestDriver::advance(1.0);
        ASSERT_TRUE(player->lessonInfoViewController());
        player->lessonInfoViewController()->didClose();
        ui::TestDriver::advance(2.0);
        // Applies any layout still waiting, so the frames read below are the final ones.
        win->layoutIfNeeded();

        const gfx::Rect bounds = player->view()->bounds();
        // Guards the checks below: if the view were as tall as the screen, they would not show
        // that button and video follow a shortened view.
        EXPECT_LT(bounds.height(), c.height) << "the view lies under the bar";
        // The button's frame is in the coordinates of the view, so filling the view means being
        // equal to its bounds.
        EXPECT_EQ(rectText(player->backgroundPause->frame()), rectText(bounds));
        EXPECT_EQ(rectText(player->videoRect()), rectText(bounds));
        EXPECT_EQ(ui::TestDriver().layoutFaults(player->view()), std::vector<std::string>{});
        player->leftButtonPressed(nullptr);
        ui::TestDriver::advance(1.0);
    }
}

// The dots show where the workout is: a tap on them, even past the last dot, moves no dot.
TEST_F(WorkoutPlayer, TappedDotsKeepShowingTheStepPlayed) {
    auto player = start({step("1", 30), step("9", 30), step("10", 30)});
    passPauseScreen(player);
    auto dots = player->pageControl;
    ASSERT_TRUE(dots);
    // dotRect() is relative to the page control, while the driver taps at points of the window.
    auto inWindow = [&](int page) {
        return dots->convertRectToView(dots->dotRect(page), window_.get());
    };
    ui::TestDriver driver;
    // One point lies 10 points to the right of the last dot, the other 10 to the left of the
    // first.
    for (const gfx::Point p : {gfx::Point{inWindow(2).maxX() + 10, inWindow(2).midY()},
                               gfx::Point{inWindow(0).x() - 10, inWindow(0).midY()}}) {
        driver.tapAt(p);
        // The first step is still playing, so page 0 must stay current after either tap.
        EXPECT_EQ(dots->currentPage(), 0);
    }
}

// A step's count starts at the switch, before its video is ready; the "b" side counts on.
TEST_F(WorkoutPlayer, TheCountStartsAtTheSwitch) {
    auto player = start({step("1", 30), step("7a", 30), step("7b", 30)});
    passPauseScreen(player);
    // Called directly to switch at once, without playing out the 30 s of the step.
    player->dialogsHandlerNextLesson();  // to "7a", a new page
    EXPECT_TRUE(player->isTicking()) << "before the video is ready";
    // "7a" opens a new page, so its pause screen has to be passed before the next switch.
    passPauseScreen(player);
    player->dialogsHandlerNextLesson();  // to "7b"
    EXPECT_TRUE(player->isTicking());
    ui::TestDriver::advance(3.0);
    EXPECT_EQ(player->currentLessonIndex(), 2u);
    EXPECT_FALSE(player->lessonInfoViewController()) << "no pause screen for the other side";
    // The 30 s of "7b" have run for the full 3 s; a pause screen in between would have held the
    // count back.
    EXPECT_EQ(player->timerValue(), 27);
}

// A later page's pause screen is titled "Rest"; a right swipe on it leaves the workout early.
TEST_F(WorkoutPlayer, ALaterPauseScreenRestsAndASwipeLeavesEarly) {
    auto player = start({step("1", 3), step("9", 10)});
    passPauseScreen(player);
    ui::TestDriver::advance(3.0);
    // The 3 s step may end slightly after the wait above, so the pause screen is polled for, up to
    // 20 s.
    for (int i = 0; i < 200 && !player->lessonInfoViewController(); ++i)
        ui::TestDriver::advance(0.1);
    auto pauseScreen = player->lessonInfoViewController();
    ASSERT_TRUE(pauseScreen);
    EXPECT_EQ(pauseScreen->title(), "REST");
    ui::TestDriver driver;
    // Swiped through the driver and not by calling a handler, so the gesture has to be attached to
    // the pause screen's view.
    ASSERT_TRUE(driver.swipe(pauseScreen->view(), ui::SwipeGestureRecognizer::Direction::Right));
    ui::TestDriver::advance(1.0);
    EXPECT_EQ(delegate->states, (std::vector<std::int32_t>{1}));
    EXPECT_FALSE(player->isTicking());
}
