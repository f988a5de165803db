// The player with a dialog handler: the timed questions, the tempo control and picker, the next
// overlay and the round countdown.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/core/CRFileUtils.h"
#include "app/core/DXCRMConstants.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Localization.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonVideo.h"
#include "app/look/MyNavigationController.h"
#include "app/look/WLMSpinnerView.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "app/workouts/dialogs/RoundTimerView.h"
#include "content/ContentPeer.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

namespace {

namespace fs = std::filesystem;

// Collects the end states in order, so a test can tell a single report from a repeated one.
class EndReports : public RealtimeLessonsViewControllerDelegate {
  public:
    void onEndedWorkout(const RealtimeLessonsGroup&, std::int32_t state) override {
        states.push_back(state);
    }
    std::vector<std::int32_t> states;
};

class WorkoutDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loading follows the test's clock, so the steps below can count in exact seconds.
        media::PlayerItem::setLoadsOnMainLoop(true);
        ui::Device::current().setPhone(568);
        MyNavigationController::setup();
        std::string docs = CRFileUtils::documentsDirectory();
        fs::create_directories(docs);
        // copy_file throws when the target exists, so each test has to begin with a documents
        // folder that does not hold this video yet.
        fs::copy_file(peers::ContentPeer::defaultMediaDir() + "/video.mp4", docs + "/video_1.mp4");
        window_ = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        nav_ = MyNavigationController::create(std::make_shared<ui::ViewController>());
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
    }

    // The steps share one video and differ only in id, title and length, so a test picks nothing
    // but the count in seconds.
    static RealtimeTimedLesson step(const std::string& id, std::uint64_t seconds) {
        RealtimeLesson lesson = RealtimeLesson::createObject();
        lesson.setId(id);
        lesson.setTitle("exercise " + id);
        auto video = RealtimeLessonVideo::createObject();
        video.setVideoId(1);
        lesson.addVideosObject(video);
        return RealtimeTimedLesson(lesson, seconds);
    }

    // A phone player over `steps` with a handler, as the dialogs link opens it.
    std::shared_ptr<RealtimeLessonsGroupViewController> start(
        const std::vector<RealtimeTimedLesson>& steps) {
        auto made = RealtimeLessonsGroupViewController::playerForDevice(steps);
        EXPECT_TRUE(made);
        auto player = *made;
        player->setChangeLightMode(true);
        player->setTempo(2);
        // The handler goes in before the push, because the tempo button, the round countdown and
        // the next overlay are built only for a player that has one.
        player->setDialogsHandler(DialogsHandler::create());
        player->setDelegate(ends);
        nav_->pushViewController(player, false);
        return player;
    }

    // Takes the player through the pause screen before a step: it waits up to 200 x 0.1 = 20 s for
    // the screen to appear, then lets it run out. Afterwards the step's count is still whole. A
    // failed assertion here leaves only this helper, and the calling test goes on.
    static void passPauseScreen(const std::shared_ptr<RealtimeLessonsGroupViewController>& p) {
        for (int i = 0; i < 200 && !p->lessonInfoViewController(); ++i)
            ui::TestDriver::advance(0.1);
        ASSERT_TRUE(p->lessonInfoViewController());
        ui::TestDriver::advance(10.0);
        // The closing animation needs time of its own; until it is over the player still holds the
        // info screen.
        ui::TestDriver::advance(ui::ViewController::kModalTransitionDuration);
        ASSERT_FALSE(p->lessonInfoViewController());
    }

    // Returns the first alert that still counts as visible, or null when no question is open,
    // which the callers use as a plain yes or no.
    static std::shared_ptr<ui::AlertView> question() {
        for (const auto& a : ui::AlertView::visibleAlerts())
            if (a->isVisible()) return a;
        return nullptr;
    }
    static std::string text(const char* key) {
        return Localization::instance()->stringWithKey(key);
    }
    // Waits for the question with that text and answers it (0 yes, 1 no).
    static void answer(const char* key, int button) {
        // Waits up to 500 x 0.01 = 5 s. The small steps stop the clock close to the moment the
        // question appears, so little time is lost from the workout.
        for (int i = 0; i < 500 && !question(); ++i) ui::TestDriver::advance(0.01);
        ASSERT_TRUE(question()) << "no question " << key;
        // A wrong text is noted but the question is answered all the same, so the test goes on and
        // shows what follows.
        EXPECT_EQ(question()->message(), text(key));
        question()->clickButtonAtIndex(button);
        // The alert must be fully gone before the next look, or question() could find the old one
        // again in a chain of questions.
        ui::TestDriver::advance(ui::AlertView::kDismissDuration);
    }
    // Gives -1 when there is no player, which cannot be mistaken for the rate 0 of a paused one.
    static float rate(const RealtimeLessonsGroupViewController& p) {
        return p.player() && p.player()->player() ? p.player()->player()->rate() : -1;
    }

    // The fixture holds the delegate, so its reports can be read even after the player is gone.
    std::shared_ptr<EndReports> ends = std::make_shared<EndReports>();
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<MyNavigationController> nav_;
};

}  // namespace

TEST_F(WorkoutDialogs, AWorkoutMovesOnOnlyThroughTheNextExerciseAnswers) {
    auto player = start({step("1", 10), step("9", 10), step("10", 10)});
    // A weak pointer watches the handler without keeping it alive; a shared one would make the
    // last check fail.
    std::weak_ptr<DialogsHandler> handler = player->dialogsHandler();
    passPauseScreen(player);
    // The step lasts 10 s, so its count is used up here and the question is due.
    ui::TestDriver::advance(10.0);
    ui::TestDriver::advance(30.0);  // nobody answers: the workout waits
    EXPECT_EQ(player->currentLessonIndex(), 0u);
    EXPECT_FALSE(player->isTicking());
    answer("popupNextExer", 0);
    EXPECT_EQ(player->currentLessonIndex(), 1u);

    passPauseScreen(player);
    ui::TestDriver::advance(10.0);
    answer("popupNextExer", 1);  // repeat
    EXPECT_EQ(player->currentLessonIndex(), 1u);
    // Repeating keeps the index but gives the step its full 10 s back, and a pause screen comes
    // before it again.
    EXPECT_EQ(player->timerValue(), 10);

    passPauseScreen(player);
    ui::TestDriver::advance(10.0);
    answer("popupNextExer", 0);
    EXPECT_EQ(player->currentLessonIndex(), 2u);
    passPauseScreen(player);
    ui::TestDriver::advance(10.0);  // the last one ends the workout without asking
    EXPECT_FALSE(question());
    EXPECT_EQ(ends->states, (std::vector<std::int32_t>{0}));
    // The player lets go of the handler when the workout ends, before the player itself is
    // destroyed.
    EXPECT_FALSE(player->dialogsHandler());
    player.reset();
    EXPECT_TRUE(handler.expired()) << "the handler ends with the player";
}

TEST_F(WorkoutDialogs, TheNextOverlayStopsAndMovesOn) {
    auto player = start({step("1", 30), step("9", 30)});
    passPauseScreen(player);
    ASSERT_TRUE(player->nextOverlay());
    ui::TestDriver driver;
    EXPECT_TRUE(driver.tap("next exercise"));
    EXPECT_EQ(player->currentLessonIndex(), 1u);
    // The tap skips what was left of the first step; the second one starts with its own full 30 s.
    EXPECT_EQ(player->timerValue(), 30);
    EXPECT_FALSE(player->nextOverlay()) << "nothing follows the last exercise";
    // The handler's schedule stands still while the pause screen of the new step is due or
    // showing, and runs again once that has passed. Otherwise questions could come up over it.
    EXPECT_EQ(player->dialogsHandler()->currentSchedule()->isPaused(), true);
    passPauseScreen(player);
    EXPECT_FALSE(player->dialogsHandler()->currentSchedule()->isPaused());
}

TEST_F(WorkoutDialogs, APickedTempoBecomesThePlayersTempoAndVideoRate) {
    auto player = start({step("1", 60), step("9", 10)});
    passPauseScreen(player);
    ui::TestDriver driver;
    ASSERT_TRUE(player->tempoButton());
    EXPECT_EQ(player->tempoButton()->currentTitle(), "Normal");
    struct Case {
        const char* choice;
        std::int32_t tempo;
        float rate;
        const char* title;
    };
    for (const Case& c : {Case{"tempo fast", 1, 1.3f, "Fast"}, Case{"tempo slow", 3, 0.7f, "Slow"},
                          Case{"tempo normal", 2, 1.0f, "Normal"}}) {
        SCOPED_TRACE(c.choice);
        // The picker must mark the tempo in use when it opens. Starting from 2, the first round
        // expects neither fast nor slow marked; the second finds 1 from the round before and
        // expects fast, the third finds 3 and expects slow.
        std::int32_t before = player->tempo();
        ASSERT_TRUE(driver.tap("tempo"));
        ASSERT_TRUE(player->tempoPicker());
        EXPECT_TRUE(player->tempoPicker()->lbFast->isHighlighted() == (before == 1));
        EXPECT_TRUE(player->tempoPicker()->lbSlow->isHighlighted() == (before == 3));
        ASSERT_TRUE(driver.tap(c.choice));
        // A choice closes the picker at once and has to reach the player, the handler, the video's
        // rate and the button's title together.
        EXPECT_FALSE(player->tempoPicker()) << "the picker closes";
        EXPECT_EQ(player->tempo(), c.tempo);
        EXPECT_EQ(player->dialogsHandler()->tempo(), c.tempo);
        EXPECT_FLOAT_EQ(rate(*player), c.rate);
        EXPECT_EQ(player->tempoButton()->currentTitle(), c.title);
    }
    // A second tap on the control closes the picker without a choice.
    ASSERT_TRUE(driver.tap("tempo"));
    // The tempo is still 2 from the last round above, so closing without a choice must leave it
    // there.
    ASSERT_TRUE(driver.tap("tempo"));
    EXPECT_FALSE(player->tempoPicker());
    EXPECT_EQ(player->tempo(), 2);
}

TEST_F(WorkoutDialogs, TheRoundCountdownFollowsTheTick) {
    auto player = start({step("1", 40), step("9", 10)});
    passPauseScreen(player);
    ASSERT_TRUE(player->roundTimer());
    ui::TestDriver::advance(10.0);
    // Ten of the 40 seconds have passed, so 30 are left, written as minutes and seconds.
    EXPECT_EQ(player->roundTimer()->timerLabel()->text(), "00:30");
}

// On every device the countdown's text lies inside its ring, and the tempo picker shows whole and
// leaves the countdown uncovered.
TEST_F(WorkoutDialogs, TheRoundCountdownFitsItsRingAndThePickerLeavesItUncovered) {
    for (const char* device : {"phone4", "phone35", "tablet", "tablet landscape"}) {
        SCOPED_TRACE(device);
        ASSERT_TRUE(ui::TerminalFrontEnd::applyDevice(device));
        // The window and navigation from the set-up were made for the 568 phone, so each device
        // gets new ones with its own screen size.
        window_ = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        nav_ = MyNavigationController::create(std::make_shared<ui::ViewController>());
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
        auto player = start({step("1", 40), step("9", 10)});
        passPauseScreen(player);
        auto timer = player->roundTimer();
        ASSERT_TRUE(timer);
        const gfx::Rect ring = timer->spinnerView()->frame();
        const gfx::Size text = timer->timerLabel()->sizeThatFits(ring.size);
        // The free radius is half the ring's shorter side less the thickness of the well. A
        // centred text fits when half its diagonal is no longer than that: a ring of 100 with a
        // well of 10 leaves 40, and a text of 60x40 reaches about 36.
        const double inner =
            std::min(ring.width(), ring.height()) / 2 - timer->spinnerView()->wellThickness();
        // The text's corners lie within the ring's inner circle.
        EXPECT_LE(std::hypot(text.width / 2, text.height / 2), inner)
            << timer->timerLabel()->text() << " " << text.width << "x" << text.height;

        ui::TestDriver driver;
        ASSERT_TRUE(driver.tap("tempo"));
        ASSERT_TRUE(player->tempoPicker());
        const gfx::Rect picker = player->tempoPicker()->frame();
        // Frames are compared without conversion, which is meaningful only while the picker and
        // the countdown share a parent view.
        EXPECT_FALSE(picker.intersects(timer->frame()));
        EXPECT_TRUE(player->view()->bounds().contains(picker));
        // The whole picker shows: its frame holds its layout's choices.
        ASSERT_TRUE(player->tempoPicker()->view());
        EXPECT_LE(player->tempoPicker()->view()->frame().width(), picker.width());
        EXPECT_LE(player->tempoPicker()->view()->frame().height(), picker.height());
        // The player is closed and its animation finished before the next round changes the
        // device.
        player->leftButtonPressed(nullptr);
        ui::TestDriver::advance(1.0);
    }
}

TEST_F(WorkoutDialogs, ThePauseButtonResumesAfterAQuestionChainSwitchedTheTempo) {
    auto player = start({step("1", 300), step("9", 10)});
    passPauseScreen(player);
    // Setting the normal tempo's count to 170 saves playing nearly three minutes: 12 s later it
    // stands at 182 and the question has come up.
    player->dialogsHandler()->normalTempo()->set_secondsLast(170);
    ui::TestDriver::advance(12.0);  // tick 182
    EXPECT_TRUE(player->isPaused());
    // The answers make a chain: no to being tired leads to the offer to speed up, and yes to that
    // sets tempo 1, the fast one.
    answer("popupTired", 1);
    answer("popupIncrease", 0);
    EXPECT_EQ(player->tempo(), 1);
    EXPECT_TRUE(player->isPaused()) << "a switched tempo does not resume by itself";
    const std::int64_t left = player->timerValue();

    ui::TestDriver driver;
    ASSERT_TRUE(driver.tap(player->backgroundPause));
    EXPECT_FALSE(player->isPaused());
    ui::TestDriver::advance(3.0);
    // The video runs at 1.3, but the countdown still loses 3 in 3 s: the tempo changes the
    // picture's speed, not the length of the step.
    EXPECT_EQ(player->timerValue(), left - 3);
    EXPECT_FLOAT_EQ(rate(*player), 1.3f);
    ASSERT_TRUE(driver.tap(player->backgroundPause));
    EXPECT_TRUE(player->isPaused());
    // Pausing by the button has to stop the handler as well as the player, or its questions would
    // keep counting during the pause.
    EXPECT_TRUE(player->dialogsHandler()->isPaused());
}

TEST_F(WorkoutDialogs, WithoutAHandlerThePlayerShowsNoControls) {
    // The player is made by hand here because start() always sets a handler.
    auto made = RealtimeLessonsGroupViewController::playerForDevice({step("1", 10)});
    ASSERT_TRUE(made);
    auto player = *made;
    nav_->pushViewController(player, false);
    EXPECT_FALSE(player->tempoButton());
    EXPECT_FALSE(player->roundTimer());
    EXPECT_FALSE(player->nextOverlay());
}

TEST_F(WorkoutDialogs, ThePlayerSendsItsPageEventOnceAtSetUp) {
    auto player = start({step("1", 10)});
    passPauseScreen(player);
    const auto events = DXQVCManager::defaultManager()->trackedEvents();
    // The event is counted after the pause screen has come and gone, so the player's return to
    // view must not send it a second time.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventId, static_cast<unsigned>(DXCRMPageViewEventId));
    EXPECT_FALSE(events[0].settingId);
    EXPECT_EQ(events[0].params, (std::map<std::string, std::string>{{"title", "Workout"}}));
}

// The handler's answers as the mode choice, the handler and the voice send them.
TEST_F(WorkoutDialogs, ModeAnswersSwitchTheHandlerAndNormalLoadsTheStepAgain) {
    auto player = start({step("1", 60), step("9", 10)});
    passPauseScreen(player);
    auto handler = player->dialogsHandler();
    ASSERT_TRUE(handler);
    ASSERT_TRUE(player->isTicking());

    // Index 1 is the choice of light mode. It sets tempo 2 on both the handler and the player, and
    // the button's title must agree.
    player->changeModeViewDismissedWithIndex(1);
    EXPECT_TRUE(handler->isLightMode());
    EXPECT_EQ(handler->tempo(), 2);
    EXPECT_EQ(player->tempo(), 2);
    EXPECT_EQ(player->tempoButton()->currentTitle(), "Normal");

    player->changeModeViewDismissedWithIndex(1);  // already light: nothing more
    EXPECT_TRUE(handler->isLightMode());

    player->dialogsHandlerSwitchToNormal();
    EXPECT_FALSE(handler->isLightMode());
    // The step loads again in the other mode: its whole count, from now.
    EXPECT_EQ(player->timerValue(), 60);
    // The count runs at once: the reload brings no pause screen with it, and the workout stays on
    // the same step.
    EXPECT_TRUE(player->isTicking());
    EXPECT_EQ(player->currentLessonIndex(), 0u);

    player->dialogsHandlerSwitchToLight();
    EXPECT_TRUE(handler->isLightMode());
    EXPECT_EQ(player->tempo(), 2);
}

TEST_F(WorkoutDialogs, PlayingAnswersAndVoiceCommandsHoldTouchesAndPause) {
    auto player = start({step("1", 60), step("9", 10)});
    passPauseScreen(player);
    ASSERT_TRUE(player->backgroundPause);
    player->dialogsHandlerStartPlaying();
    // While an answer is playing, the pause area takes no touches, so a tap cannot pause the
    // workout in the middle of it. The finish call must come to turn touches on again.
    EXPECT_FALSE(player->backgroundPause->isUserInteractionEnabled());
    player->dialogsHandlerFinishPlaing();
    EXPECT_TRUE(player->backgroundPause->isUserInteractionEnabled());

    // The count is kept from before the pause: 3 s spent paused must not change it, and 3 s after
    // the continue command must take off exactly 3.
    const std::int64_t before = player->timerValue();
    player->dialogsVoiceCommandPause();
    EXPECT_TRUE(player->isPaused());
    ui::TestDriver::advance(3.0);
    EXPECT_EQ(player->timerValue(), before);
    player->dialogsVoiceCommandContinue();
    EXPECT_FALSE(player->isPaused());
    ui::TestDriver::advance(3.0);
    EXPECT_EQ(player->timerValue(), before - 3);
}
