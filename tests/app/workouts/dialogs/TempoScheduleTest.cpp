/*
 * Runs the fast, normal and slow tempo schedules on a simulated clock and checks when they ask,
 * which question follows which answer and what they report. A schedule counts one tick a second
 * while running and pauses itself at the tick that raises a question, which then shows a little
 * later. Tests either let collect step through a long stretch and note the questions, or set the
 * count just before a tick and play through one chain. Schedules do not restart after a question,
 * so whoever drives them must continue the clock.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "DialogsTestSupport.h"
#include "app/workouts/dialogs/TempoFast.h"
#include "app/workouts/dialogs/TempoNormal.h"
#include "app/workouts/dialogs/TempoSlow.h"

using namespace dialogs_test;

namespace {

enum class Kind { Fast, Normal, Slow };

// Each concrete type takes its own delegate interface, so that delegate is set before the pointer
// is turned into the base type. The recorder serves as both delegates, which puts pauses and tempo
// requests into one log.
std::shared_ptr<TempoBase> make(Kind kind, const std::shared_ptr<Recorder>& r) {
    std::shared_ptr<TempoBase> s;
    if (kind == Kind::Fast) {
        auto f = std::make_shared<TempoFast>();
        f->setDelegate(r);
        s = f;
    } else if (kind == Kind::Normal) {
        auto n = std::make_shared<TempoNormal>();
        n->setDelegate(r);
        s = n;
    } else {
        auto l = std::make_shared<TempoSlow>();
        l->setDelegate(r);
        s = l;
    }
    s->setBaseDelegate(r);
    return s;
}

struct Asked {
    std::uint64_t tick;
    std::string question;
    // Lets whole lists of questions be compared with one EXPECT_EQ.
    bool operator==(const Asked&) const = default;
};
// Used by the test library to print a failed comparison, for instance as the question followed by
// @182. It must stay in the namespace of Asked to be found.
std::ostream& operator<<(std::ostream& os, const Asked& a) {
    return os << a.question << "@" << a.tick;
}

// Runs the clock until `lastTick`, one second at a time, and notes every question with the tick
// that raised it; each question is then taken away unanswered and the clock continued.
// `atTick` may act on the schedule before a tick.
std::vector<Asked> collect(TempoBase& s, std::uint64_t lastTick,
                           const std::function<void(std::uint64_t)>& atTick = {}) {
    std::vector<Asked> asked;
    // Ends by tick count and not by time, so an atTick that stops the schedule must also start it
    // again at some point.
    while (s._secondsLast() < lastTick) {
        if (atTick) atTick(s._secondsLast());
        if (s.isPaused()) {  // stopped by the test: pass time without ticking
            ui::TestDriver::advance(1.0);
            continue;
        }
        ui::TestDriver::advance(1.0);
        // The clock was running before this second, so a pause now means that its tick raised a
        // question.
        if (!s.isPaused()) continue;
        std::uint64_t tick = s._secondsLast();
        // The schedule is paused during the wait, so however long the question takes, no tick is
        // lost or added.
        waitForQuestion();
        auto q = shownQuestion();
        asked.push_back({tick, q ? q->message() : "(none)"});
        dismissQuestions();
        // No answer was given, so no follow-up comes and the count goes on from the tick that
        // asked.
        s.continue_();
    }
    return asked;
}

class TempoSchedule : public ::testing::Test {
  protected:
    WindowFixture screen;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace

TEST_F(TempoSchedule, QuestionsComeAtTheirTicksCountedOverTheWholeLife) {
    const std::string tired = text("popupTired"), increase = text("popupIncrease");
    struct Case {
        const char* name;
        Kind kind;
        std::uint64_t until;
        // Acts before a tick; may stop, start or switch the questions off.
        std::function<void(TempoBase&, std::uint64_t)> atTick;
        std::vector<Asked> expected;
    };
    // Tired comes at 182 and every 180 ticks after it, increase at 122 and every 120 after that.
    // Both fall on 362, where the slow schedule asks tired alone. With questions off until 300 the
    // tick at 182 passes silently, and the next one is still 362 because the count never restarts.
    std::vector<Case> cases = {
        {"fast, fresh", Kind::Fast, 400, nullptr, {{182, tired}, {362, tired}}},
        {"normal, fresh", Kind::Normal, 200, nullptr, {{182, tired}}},
        {"slow: increase and tired on their own ticks",
         Kind::Slow,
         610,
         nullptr,
         {{122, increase},
          {182, tired},
          {242, increase},
          {362, tired},
          {482, increase},
          {542, tired},
          {602, increase}}},
        {"questions off until tick 300: counted, not asked",
         Kind::Normal,
         400,
         [](TempoBase& s, std::uint64_t tick) {
             // The cast is valid because this case builds a normal schedule; a change of kind in
             // the table needs the same change here.
             static_cast<TempoNormal&>(s).setOffDialogs(tick < 300);
         },
         {{362, tired}}},
        {"slow with questions off: nothing, ticks still counted",
         Kind::Slow,
         700,
         [](TempoBase& s, std::uint64_t) { static_cast<TempoSlow&>(s).setOffDialogs(true); },
         {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = make(c.kind, recorder);
        s->start();
        auto asked = collect(*s, c.until, [&](std::uint64_t tick) {
            if (c.atTick) c.atTick(*s, tick);
        });
        EXPECT_EQ(asked, c.expected);
        // Equality shows that silent and asking ticks were counted alike.
        EXPECT_EQ(s->_secondsLast(), c.until);
    }
}

TEST_F(TempoSchedule, AStopAt100AsksAfter82MoreTicksOfRunningTime) {
    auto s = make(Kind::Fast, recorder);
    s->start();
    ui::TestDriver::advance(100);
    s->stop();
    ui::TestDriver::advance(500);  // stopped time does not count
    EXPECT_EQ(s->_secondsLast(), 100u);
    s->start();
    // Brings the count from 100 to 181, one short of the question; starting again must not set it
    // back to 0.
    ui::TestDriver::advance(81);
    EXPECT_FALSE(s->isPaused());
    ui::TestDriver::advance(1);
    EXPECT_TRUE(s->isPaused());
    EXPECT_EQ(s->_secondsLast(), 182u);
}

TEST_F(TempoSchedule, NothingIsAskedAfterTheLastTiredTime) {
    for (Kind kind : {Kind::Fast, Kind::Slow}) {
        auto s = make(kind, recorder);
        // One tick before 2522, which is 182 + 13 * 180 and also 122 + 20 * 120, so it lies on
        // both rhythms. Later times such as 2642 and 2702 are well within the run to 3400 and must
        // stay silent.
        s->set_secondsLast(2521);
        s->start();
        auto asked = collect(*s, 3400);
        // Has to be fatal, since the next line reads the first element.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].tick, 2522u);
    }
}

TEST_F(TempoSchedule, AnswerChains) {
    struct Case {
        const char* name;
        Kind kind;
        std::uint64_t askAt;  // the tick that raises the first question
        std::function<void(TempoBase&)> setUp;
        // The answers, each with the question it expects and how long that took to show.
        std::vector<std::tuple<const char*, double, int>> steps;
        std::vector<std::string> reports;  // after the first tempoBasePause
    };
    // Builds the set-up for a slow case. For n = 3 the count is set to 2 and the tick raises it to
    // 3; n = 0 leaves the count alone. The values are captured by copy because the returned
    // function outlives this call.
    auto slowCount = [](std::uint64_t n, bool light, bool change) {
        return [=](TempoBase& s) {
            auto& slow = static_cast<TempoSlow&>(s);
            slow.setIsLightMode(light);
            slow.setChangeLightMode(change);
            if (n) slow.setIncreaseTempoAsksCount(n - 1);  // the tick adds the nth
        };
    };
    // Delays count from the tick or from the previous answer: 0.81 for tired, 1.02 for decrease,
    // 1.12 for increase and 1.5 for light. After a no to tired the increase question waits another
    // 1.3, so 2.42 in total. On the slow schedule a no to increase leads to tired at count 3, but
    // not at 2 or 4.
    std::vector<Case> cases = {
        {"fast: tired yes, decrease yes",
         Kind::Fast,
         182,
         nullptr,
         {{"popupTired", 0.81, 0}, {"popupDecrease", 1.02, 0}},
         {"tempoFastDecreaseTempo"}},
        {"fast: tired no ends the chain", Kind::Fast, 182, nullptr, {{"popupTired", 0.81, 1}}, {}},
        {"fast: decrease no ends the chain",
         Kind::Fast,
         182,
         nullptr,
         {{"popupTired", 0.81, 0}, {"popupDecrease", 1.02, 1}},
         {}},
        {"normal: tired yes, decrease yes",
         Kind::Normal,
         182,
         nullptr,
         {{"popupTired", 0.81, 0}, {"popupDecrease", 1.02, 0}},
         {"tempoNormalDecreaseTempo"}},
        {"normal: tired no, 1.3 s later increase yes",
         Kind::Normal,
         182,
         nullptr,
         {{"popupTired", 0.81, 1}, {"popupIncrease", 1.3 + 1.12, 0}},
         {"tempoNormalIncreaseTempo"}},
        {"slow: increase yes",
         Kind::Slow,
         122,
         nullptr,
         {{"popupIncrease", 1.12, 0}},
         {"tempoSlowIncreaseTempo"}},
        {"slow: increase no at count 2",
         Kind::Slow,
         122,
         slowCount(2, false, true),
         {{"popupIncrease", 1.12, 1}},
         {}},
        {"slow: increase no at count 4",
         Kind::Slow,
         122,
         slowCount(4, false, true),
         {{"popupIncrease", 1.12, 1}},
         {}},
        {"slow: increase no at count 3 asks tired; no then ends the series",
         Kind::Slow,
         122,
         slowCount(3, false, true),
         {{"popupIncrease", 1.12, 1}, {"popupTired", 0.81, 1}},
         {}},
        {"slow: tired no, 1.3 s later increase",
         Kind::Slow,
         182,
         slowCount(0, false, true),
         {{"popupTired", 0.81, 1}, {"popupIncrease", 1.3 + 1.12, 0}},
         {"tempoSlowIncreaseTempo"}},
        {"slow: tired yes with light allowed and not in use, light yes",
         Kind::Slow,
         182,
         slowCount(0, false, true),
         {{"popupTired", 0.81, 0}, {"popupLight", 1.5, 0}},
         {"tempoSlowSwitchToLight"}},
        {"slow: light no",
         Kind::Slow,
         182,
         slowCount(0, false, true),
         {{"popupTired", 0.81, 0}, {"popupLight", 1.5, 1}},
         {}},
        {"slow: tired yes while light is in use asks nothing",
         Kind::Slow,
         182,
         slowCount(0, true, true),
         {{"popupTired", 0.81, 0}},
         {}},
        {"slow: tired yes without the light change asks nothing",
         Kind::Slow,
         182,
         slowCount(0, false, false),
         {{"popupTired", 0.81, 0}},
         {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = make(c.kind, recorder);
        // The single second below then lands exactly on the tick that asks.
        s->set_secondsLast(c.askAt - 1);
        s->start();  // clears the slow series, so the set-up comes after
        if (c.setUp) c.setUp(*s);
        recorder->log.clear();
        ui::TestDriver::advance(1.0);
        ASSERT_TRUE(s->isPaused());
        double sinceAnswer = 0;  // the tapped alert's own exit
        for (auto& [key, delay, button] : c.steps) {
            SCOPED_TRACE(key);
            // answer() already let the tapped alert's exit time pass, and that belongs to the
            // measured delay. For the first question it is 0.
            double waited = waitForQuestion() + sinceAnswer;
            ASSERT_TRUE(shownQuestion());
            EXPECT_EQ(shownQuestion()->message(), text(key));
            EXPECT_NEAR(waited, delay, 0.02);
            answer(button);
            sinceAnswer = ui::AlertView::kDismissDuration;
        }
        // Longer than the longest delay of 2.42, so a chain that wrongly went on would show its
        // question by now.
        ui::TestDriver::advance(5.0);
        // The message is read only when the check fails; in the passing case there is no question
        // to read it from.
        EXPECT_FALSE(shownQuestion()) << shownQuestion()->message();
        std::vector<std::string> reports;
        // Appearance reports are left out, so the expected lists hold just the pause and the final
        // request.
        for (const auto& e : recorder->log)
            if (e != "tempoBaseAlertAppeared") reports.push_back(e);
        std::vector<std::string> expected = {"tempoBasePause"};
        expected.insert(expected.end(), c.reports.begin(), c.reports.end());
        EXPECT_EQ(reports, expected);
        EXPECT_TRUE(s->isPaused()) << "nothing in a schedule restarts its clock";
        dismissQuestions();
    }
}

TEST_F(TempoSchedule, ASlowSeriesEndedByATiredNoIsClearedByTheNextTiredNo) {
    auto slow = std::make_shared<TempoSlow>();
    slow->setBaseDelegate(recorder);
    slow->setDelegate(recorder);
    slow->set_secondsLast(121);
    slow->start();
    // The coming tick makes this 3, the count at which a no leads to the tired question. It
    // follows start(), which would clear it.
    slow->setIncreaseTempoAsksCount(2);
    ui::TestDriver::advance(1.0);
    waitForQuestion();
    answer(1);  // third no: tired instead
    waitForQuestion();
    EXPECT_EQ(shownQuestion()->message(), text("popupTired"));
    // The series is over as soon as the third no is given: the flag is set and the count is back
    // at 0 before tired is answered.
    EXPECT_TRUE(slow->bCancelIncreaseTempo());
    EXPECT_EQ(slow->increaseTempoAsksCount(), 0u);
    answer(1);
    EXPECT_FALSE(slow->bCancelIncreaseTempo());
    // Usually a no to tired brings the increase question after 2.42 seconds. Here the set flag
    // uses up that no, and four seconds are enough to see that nothing comes.
    EXPECT_LT(waitForQuestion(4.0), 0) << "the no only clears the flag";
    slow->start();
    EXPECT_EQ(slow->increaseTempoAsksCount(), 0u);
}

TEST_F(TempoSchedule, OnlyPauseOfARunningAndContinueOfAStoppedClockReport) {
    struct Case {
        const char* name;
        std::function<void(TempoBase&)> act;
        std::vector<std::string> reports;
    };
    // Start and stop are silent even when repeated, so a delegate hears of the clock through pause
    // and continue alone, and then only if the call changes its state.
    std::vector<Case> cases = {
        {"pause while running",
         [](TempoBase& s) {
             s.start();
             s.pause();
         },
         {"tempoBasePause"}},
        {"pause while stopped", [](TempoBase& s) { s.pause(); }, {}},
        {"continue while stopped", [](TempoBase& s) { s.continue_(); }, {"tempoBaseContinue"}},
        {"continue while running",
         [](TempoBase& s) {
             s.start();
             s.continue_();
         },
         {}},
        {"start and stop",
         [](TempoBase& s) {
             s.start();
             s.start();
             s.stop();
             s.stop();
         },
         {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new schedule begins stopped, which the two cases without a start rely on.
        auto s = make(Kind::Slow, recorder);
        recorder->log.clear();
        c.act(*s);
        EXPECT_EQ(recorder->log, c.reports);
    }
}

TEST_F(TempoSchedule, AnEndedScheduleNeitherTicksNorAsks) {
    auto s = make(Kind::Normal, recorder);
    // Watches the schedule without owning it, so the reset below drops the last owner unless a
    // timer holds one.
    std::weak_ptr<TempoBase> weak = s;
    s->set_secondsLast(181);
    s->start();
    ui::TestDriver::advance(1.0);  // the question is on its way
    recorder->log.clear();
    s.reset();
    EXPECT_TRUE(weak.expired()) << "neither the clock nor the question keeps it";
    // Covers the 0.81 seconds the tired question needs and several ticks that a surviving clock
    // would have counted.
    ui::TestDriver::advance(5.0);
    EXPECT_FALSE(shownQuestion());
    EXPECT_TRUE(recorder->log.empty());
}
