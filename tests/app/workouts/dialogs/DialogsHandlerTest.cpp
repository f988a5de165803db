/*
 * Checks how the dialogs handler turns exercise starts and ends, answers, picker choices and voice
 * commands into schedule changes and delegate reports. The handler sits between its three tempo
 * schedules, which report to it, and the recorder, which logs what it passes on. A typical test
 * sets the tempo and flags, starts an exercise, runs one action through reportsOf and compares
 * log, tempo code and running clocks. Time is simulated, so delayed questions appear when a test
 * advances the clock. Table tests call SetUp again to give each case a new handler.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DialogsTestSupport.h"

using namespace dialogs_test;

namespace {

class DialogsHandlerFixture : public ::testing::Test {
  protected:
    // Runs before each test and again for each case of the table tests. Replacing the handler lets
    // go of the previous one with its schedules, while the window and the recorder stay, so open
    // questions and old log entries carry over unless they are cleared.
    void SetUp() override {
        handler = DialogsHandler::create();
        handler->setDelegate(recorder);
    }
    // The handler's report names after `act`, questions and schedule pauses included.
    std::vector<std::string> reportsOf(const std::function<void()>& act) {
        // Clearing first keeps reports of the preparation, such as those of an exercise start, out
        // of the result.
        recorder->log.clear();
        act();
        return recorder->log;
    }
    // Tells which clocks run, in the order fast, normal, slow, which is also the order of the
    // tempo codes 1, 2 and 3.
    std::vector<bool> running() const {
        return {!handler->fastTempo()->isPaused(), !handler->normalTempo()->isPaused(),
                !handler->slowTempo()->isPaused()};
    }

    WindowFixture screen;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Declared last, so it is destroyed first, while the recorder and the window still exist.
    std::shared_ptr<DialogsHandler> handler;
};

using DialogsHandlerTest = DialogsHandlerFixture;

}  // namespace

TEST_F(DialogsHandlerTest, StartsWithNoScheduleAndNothingRaised) {
    // Code 0 means that no tempo is chosen, so none of the three schedules belongs to it.
    EXPECT_EQ(handler->tempo(), 0);
    EXPECT_FALSE(handler->isPaused());
    EXPECT_EQ(running(), (std::vector<bool>{false, false, false}));
    // The handler is both the base delegate and the own delegate of its schedules; that is how
    // their pauses and answers reach it.
    EXPECT_EQ(handler->slowTempo()->baseDelegate(), handler);
    EXPECT_EQ(handler->fastTempo()->delegate(), handler);
}

TEST_F(DialogsHandlerTest, EveryThirdLightExerciseInARowAsksForTheNormalMode) {
    struct Case {
        const char* name;
        const char* modes;  // one exercise a letter: L light, N normal
        bool changeLightMode;
        std::vector<int> askedAt;  // exercise numbers, from 1
    };
    // The count is not reset by asking, so six light exercises ask at 3 and again at 6. In LLNLLL
    // it runs 1, 2, 0, 1, 2, 3 and the question falls on exercise 6.
    std::vector<Case> cases = {
        {"six light", "LLLLLL", true, {3, 6}},
        {"a normal one starts the count again", "LLNLLL", true, {6}},
        {"without the light change nothing is asked", "LLLLLL", false, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        handler->setTempo(2);
        handler->setChangeLightMode(c.changeLightMode);
        std::vector<int> asked;
        int number = 0;
        for (const char* m = c.modes; *m; ++m) {
            ++number;
            handler->setIsLightMode(*m == 'L');
            handler->setManualOffDialog(false);
            // The question itself comes later, but the pause that goes with it is reported within
            // this call, so it is looked for in these reports.
            auto reports = reportsOf([&] { handler->excerciseStarted(); });
            bool paused = std::find(reports.begin(), reports.end(), "Pause") != reports.end();
            // The result is -1 when two seconds pass without a question, which is the expected
            // outcome for the other exercises.
            double waited = waitForQuestion(2.0);
            if (waited >= 0) {
                EXPECT_NEAR(waited, DialogsHandler::kQuestionDelay, 0.02);
                EXPECT_EQ(shownQuestion()->message(), text("popupMode"));
                EXPECT_TRUE(paused) << "the schedule just started stops again";
                EXPECT_TRUE(handler->isPaused());
                asked.push_back(number);
                // Taking the question away unanswered leaves mode and count alone; a yes would
                // switch to normal and end the series before exercise 6.
                dismissQuestions();
            } else {
                EXPECT_FALSE(paused);
                EXPECT_FALSE(handler->isPaused());
            }
            handler->excerciseEnded();
            // The end of an exercise raises a question of its own. It is given time to show and
            // then removed, or the next round would take it for the mode question.
            ui::TestDriver::advance(2.0);
            dismissQuestions();
        }
        EXPECT_EQ(asked, c.askedAt);
        // The expected count is the number of letters after the last N: 6 - 2 - 1 = 3 for LLNLLL.
        // Without an N, rfind gives the largest unsigned value and the subtraction wraps round to
        // the full length, 6. The count grows even when the light change is off.
        EXPECT_EQ(handler->excercisesInLightModeNum(),
                  std::string(c.modes).size() - std::string(c.modes).rfind('N') - 1);
    }
}

TEST_F(DialogsHandlerTest, ExerciseStartTellsTheFlagsAndStartsTheScheduleOfTheCode) {
    handler->setTempo(3);
    handler->setIsLightMode(true);
    // The light flag is told before the tempo code, and the order is part of the check.
    auto reports = reportsOf([&] { handler->excerciseStarted(); });
    EXPECT_EQ(reports, (std::vector<std::string>{"SetHandleIsLight 1", "SetHandleTemp 3"}));
    EXPECT_EQ(running(), (std::vector<bool>{false, false, true}));
    // The handler's light flag is handed down to the schedule it starts.
    EXPECT_TRUE(handler->slowTempo()->isLightMode());

    // Without a tempo the two flags are still told, so a delegate can rely on them at every kind
    // of start shown here.
    handler->setTempo(0);
    handler->setIsLightMode(false);
    reports = reportsOf([&] { handler->excerciseStarted(); });
    EXPECT_EQ(reports, (std::vector<std::string>{"SetHandleIsLight 0", "SetHandleTemp 0"}));
}

TEST_F(DialogsHandlerTest, QuestionsOffForAnExerciseReachTheScheduleOfTheCode) {
    handler->setTempo(2);
    // The flag goes to the schedule of the current code, so the tempo has to be set before it; the
    // fast schedule stays unaffected.
    handler->setManualOffDialog(true);
    EXPECT_TRUE(handler->normalTempo()->offDialogs());
    EXPECT_FALSE(handler->fastTempo()->offDialogs());
    // One tick before the tired question at 182. With questions off the clock runs through it, and
    // three seconds later stands at 184 instead of being paused at 182.
    handler->normalTempo()->set_secondsLast(181);
    handler->excerciseStarted();
    ui::TestDriver::advance(3.0);
    EXPECT_FALSE(shownQuestion());
    EXPECT_EQ(handler->normalTempo()->_secondsLast(), 184u);
}

TEST_F(DialogsHandlerTest, TheNextExerciseQuestionComesAfterEveryEndEvenWithoutATempo) {
    struct Case {
        std::int32_t tempo;
        int button;
        const char* report;
    };
    // Button 0 moves on and button 1 repeats the exercise. Tempo 0 is included because this
    // question does not depend on a schedule.
    for (const Case& c :
         {Case{0, 0, "NextLesson"}, Case{2, 0, "NextLesson"}, Case{1, 1, "RepeatLesson"}}) {
        SCOPED_TRACE(c.tempo);
        SetUp();
        handler->setTempo(c.tempo);
        handler->excerciseStarted();
        auto reports = reportsOf([&] { handler->excerciseEnded(); });
        // Ending stops the clock without the pause report that an explicit pause of a running
        // clock gives.
        EXPECT_TRUE(reports.empty()) << "stopping tells nothing";
        EXPECT_EQ(running(), (std::vector<bool>{false, false, false}));
        EXPECT_NEAR(waitForQuestion(), DialogsHandler::kQuestionDelay, 0.02);
        EXPECT_EQ(shownQuestion()->message(), text("popupNextExer"));
        reports = reportsOf([&] { answer(c.button); });
        EXPECT_EQ(reports, (std::vector<std::string>{c.report}));
    }
}

TEST_F(DialogsHandlerTest, AnswersToTheModeQuestion) {
    struct Case {
        const char* name;
        int button;
        std::vector<std::string> reports;
        std::int32_t tempo;
    };
    // A yes reports use of the current mode first, because the count stands at exactly 3, and
    // moves the code from 3 to 2. A no leaves the code at 3 and goes through the exercise start
    // again, which is why both flags are told a second time after Continue.
    std::vector<Case> cases = {
        {"yes: back to normal, told to stop first",
         0,
         {"SetUseCurretntMode", "StopBeforeNextLesson", "SwitchToNormal"},
         2},
        {"no: continue and start the exercise again",
         1,
         {"Continue", "SetHandleIsLight 1", "SetHandleTemp 3"},
         3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        handler->setTempo(3);
        handler->setChangeLightMode(true);
        handler->setIsLightMode(true);
        // The count rises with each start, so three starts in a row are enough to raise the
        // question; no end is needed between them.
        for (int i = 0; i < 3; ++i) handler->excerciseStarted();
        waitForQuestion();
        auto reports = reportsOf([&] { answer(c.button); });
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(handler->tempo(), c.tempo);
    }
}

TEST_F(DialogsHandlerTest, SwitchingToNormalTellsUseCurrentModeOnlyAtTheThirdLightExercise) {
    struct Case {
        const char* name;
        int lightExercises;
        bool changeLightMode;
        std::vector<std::string> reports;
    };
    // Six is a multiple of three and raises the mode question as well, yet only the exact count 3
    // adds the use-current-mode report. With the light change off the call leaves everything as it
    // was.
    std::vector<Case> cases = {
        {"count 3", 3, true, {"SetUseCurretntMode", "StopBeforeNextLesson", "SwitchToNormal"}},
        {"count 6", 6, true, {"StopBeforeNextLesson", "SwitchToNormal"}},
        {"light change off", 3, false, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        handler->setTempo(3);
        handler->setChangeLightMode(true);
        handler->setIsLightMode(true);
        for (int i = 0; i < c.lightExercises; ++i) handler->excerciseStarted();
        // The flag is changed after the starts, so all cases build up their count in the same way
        // and differ just in the switch itself.
        handler->setChangeLightMode(c.changeLightMode);
        // Makes sure the schedule is in light mode beforehand, so that finding it off below shows
        // that the switch cleared it.
        handler->slowTempo()->setIsLightMode(true);
        auto reports = reportsOf([&] { handler->tempoSwitchToNormal(); });
        EXPECT_EQ(reports, c.reports);
        if (c.changeLightMode) {
            EXPECT_EQ(handler->excercisesInLightModeNum(), 0u);
            EXPECT_EQ(handler->tempo(), 2);
            EXPECT_EQ(running(), (std::vector<bool>{false, false, false}));
            EXPECT_FALSE(handler->slowTempo()->isLightMode());
        } else {
            EXPECT_EQ(handler->tempo(), 3);
        }
        // A mode question from the starts may still be waiting. It is let through and removed so
        // that the next case begins with an empty screen.
        ui::TestDriver::advance(2.0);
        dismissQuestions();
    }
}

TEST_F(DialogsHandlerTest, TempoRequestsAndCommands) {
    // The pair of reports that a tempo choice gives, shared by the picker and voice cases that
    // change or restart a schedule.
    const std::vector<std::string> shown = {"DisplayTemp", "VideoRate"};
    struct Case {
        const char* name;
        std::int32_t tempo;
        bool light;
        std::function<void(DialogsHandler&)> act;
        std::int32_t tempoAfter;
        std::vector<bool> runningAfter;  // fast, normal, slow
        std::vector<std::string> reports;
    };
    // A lower code is a faster tempo, so an increase goes from 3 to 2 to 1 and a decrease goes
    // back. At the ends the light mode takes over: an increase at 1 leaves light mode and stops
    // the clock, a decrease at 3 enters it with the slow clock still running. Where that step has
    // already been taken, nothing happens. Picker value 4 matches no schedule, so the clocks stop
    // but code 3 stays.
    std::vector<Case> cases = {
        {"picker 2 at 2 restarts normal",
         2,
         false,
         [](DialogsHandler& h) { h.handleSwitchToTemp(2); },
         2,
         {false, true, false},
         shown},
        {"picker 1 at 3",
         3,
         false,
         [](DialogsHandler& h) { h.handleSwitchToTemp(1); },
         1,
         {true, false, false},
         shown},
        {"picker 4 stops, keeps the code, still tells",
         3,
         false,
         [](DialogsHandler& h) { h.handleSwitchToTemp(4); },
         3,
         {false, false, false},
         shown},
        {"light from the picker",
         3,
         false,
         [](DialogsHandler& h) { h.handleTempoSwitchToLight(); },
         2,
         {false, false, false},
         {"StopBeforeNextLesson", "SwitchToLight"}},
        {"mode changed: normal runs",
         3,
         false,
         [](DialogsHandler& h) { h.modeWasChange(); },
         2,
         {false, true, false},
         {}},
        {"increase at 3",
         3,
         false,
         [](DialogsHandler& h) { h.handleVoiceActionIncreaseTempo(); },
         2,
         {false, true, false},
         shown},
        {"increase at 2",
         2,
         false,
         [](DialogsHandler& h) { h.handleVoiceActionIncreaseTempo(); },
         1,
         {true, false, false},
         shown},
        {"increase at 1 in light mode",
         1,
         true,
         [](DialogsHandler& h) { h.handleVoiceActionIncreaseTempo(); },
         1,
         {false, false, false},
         {"SwitchToNormal"}},
        {"increase at 1 outside light mode does nothing",
         1,
         false,
         [](DialogsHandler& h) { h.handleVoiceActionIncreaseTempo(); },
         1,
         {true, false, false},
         {}},
        {"decrease at 1",
         1,
         false,
         [](DialogsHandler& h) { h.handleVoiceActionDecreaseTempo(); },
         2,
         {false, true, false},
         shown},
        {"decrease at 2",
         2,
         false,
         [](DialogsHandler& h) { h.handleVoiceActionDecreaseTempo(); },
         3,
         {false, false, true},
         shown},
        {"decrease at 3 outside light mode: light, slow keeps running",
         3,
         false,
         [](DialogsHandler& h) { h.handleVoiceActionDecreaseTempo(); },
         3,
         {false, false, true},
         {"SwitchToLight"}},
        {"decrease at 3 in light mode does nothing",
         3,
         true,
         [](DialogsHandler& h) { h.handleVoiceActionDecreaseTempo(); },
         3,
         {false, false, true},
         {}},
        {"next",
         2,
         false,
         [](DialogsHandler& h) { h.handleVoiceActionNextLesson(); },
         2,
         {false, false, false},
         {"StopBeforeNextLesson", "NextLesson"}},
        {"previous",
         2,
         false,
         [](DialogsHandler& h) { h.handleVoiceActionPreviousLesson(); },
         2,
         {false, false, false},
         {"StopBeforeNextLesson", "PreviousLesson"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        handler->setTempo(c.tempo);
        handler->setIsLightMode(c.light);
        // Gets the clock of the starting tempo running, without which a restart, a stop and an
        // untouched clock would look alike afterwards.
        handler->excerciseStarted();
        auto reports = reportsOf([&] { c.act(*handler); });
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(handler->tempo(), c.tempoAfter);
        EXPECT_EQ(running(), c.runningAfter);
    }
}

TEST_F(DialogsHandlerTest, ScheduleAnswersBecomeTempoAndModeSwitches) {
    struct Case {
        const char* name;
        std::int32_t tempo;
        bool light, changeLightMode;
        std::vector<int> answers;
        std::int32_t tempoAfter;
        std::vector<std::string> reports;
    };
    // Answers are button numbers, 0 for yes and 1 for no, in the order of the questions. In the
    // first case a no to tired leads to the increase question, and the yes to that moves the code
    // from 2 to 1. The slow case has no slower tempo to go to, so light mode is offered and the
    // code ends at 2.
    std::vector<Case> cases = {
        {"normal: tired no, increase yes",
         2,
         false,
         false,
         {1, 0},
         1,
         {"Pause", "DisplayTemp", "VideoRate"}},
        {"fast: tired yes, decrease yes",
         1,
         false,
         false,
         {0, 0},
         2,
         {"Pause", "DisplayTemp", "VideoRate"}},
        {"normal: tired yes, decrease yes",
         2,
         false,
         false,
         {0, 0},
         3,
         {"Pause", "DisplayTemp", "VideoRate"}},
        {"slow: tired yes, light yes",
         3,
         false,
         true,
         {0, 0},
         2,
         {"Pause", "SetUseCurretntMode", "StopBeforeNextLesson", "SwitchToLight"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        handler->setTempo(c.tempo);
        handler->setIsLightMode(c.light);
        handler->setChangeLightMode(c.changeLightMode);
        // The schedule depends on the code, so this must follow setTempo. From 181 the first
        // second reaches tick 182 and raises the tired question.
        handler->currentSchedule()->set_secondsLast(181);
        handler->excerciseStarted();
        auto reports = reportsOf([&] {
            ui::TestDriver::advance(1.0);
            for (int a : c.answers) {
                // A fatal assertion returns from the function it stands in, here the lambda, so a
                // missing question skips the remaining answers and the checks below still run.
                ASSERT_GE(waitForQuestion(), 0);
                answer(a);
            }
        });
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(handler->tempo(), c.tempoAfter);
        // The name is turned into a string so that the text is compared and not the two pointers.
        if (c.name == std::string("slow: tired yes, light yes")) {
            // The light flag stays on the slow schedule although the code has moved to 2, and no
            // clock runs until the next exercise start.
            EXPECT_TRUE(handler->slowTempo()->isLightMode());
            EXPECT_EQ(running(), (std::vector<bool>{false, false, false}));
        }
    }
}

TEST_F(DialogsHandlerTest, PauseAndContinueReachTheDelegateOnlyWhenTheClockChanges) {
    handler->setTempo(2);
    EXPECT_EQ(reportsOf([&] { handler->pause(); }), std::vector<std::string>{})
        << "no clock running yet";
    handler->excerciseStarted();
    EXPECT_EQ(reportsOf([&] { handler->continue_(); }), std::vector<std::string>{});
    EXPECT_EQ(reportsOf([&] { handler->pause(); }), std::vector<std::string>{"Pause"});
    EXPECT_TRUE(handler->isPaused());
    EXPECT_EQ(reportsOf([&] { handler->continue_(); }), std::vector<std::string>{"Continue"});
    // An ended exercise leaves a stopped clock, so the pause below has nothing to change and stays
    // unreported, as before the start.
    handler->excerciseEnded();
    EXPECT_EQ(reportsOf([&] { handler->pause(); }), std::vector<std::string>{});
}

TEST_F(DialogsHandlerTest, AnEndedHandlerStopsItsSchedulesAndDropsItsQuestions) {
    handler->setTempo(2);
    handler->normalTempo()->set_secondsLast(181);
    handler->excerciseStarted();
    ui::TestDriver::advance(0.5);
    handler->excerciseEnded();  // a question of its own on the way too
    handler->normalTempo()->continue_();
    ui::TestDriver::advance(0.5);  // the schedule's tired question is on its way
    // Weak pointers watch the handler and its schedule without keeping them alive; a timer or
    // waiting question that owned either one would show as not expired.
    std::weak_ptr<TempoBase> schedule = handler->normalTempo();
    std::weak_ptr<DialogsHandler> weak = handler;
    recorder->log.clear();
    handler.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(schedule.expired());
    // Long enough for both waiting questions and for the tired ticks at 182 and 362, had the
    // schedule gone on counting.
    ui::TestDriver::advance(400);
    EXPECT_FALSE(shownQuestion());
    EXPECT_TRUE(recorder->log.empty());
}

TEST_F(DialogsHandlerTest, AnAnswerToAnEndedHandlersQuestionReachesNobody) {
    handler->setTempo(2);
    handler->excerciseEnded();
    // Unlike a question still on its way, one already on screen stays there when the handler goes.
    ASSERT_GE(waitForQuestion(), 0);
    recorder->log.clear();
    handler.reset();
    // True means just that there was a question to tap; the empty log shows that the answer led
    // nowhere.
    EXPECT_TRUE(answer(0));
    EXPECT_FALSE(shownQuestion());
    EXPECT_TRUE(recorder->log.empty());
}
