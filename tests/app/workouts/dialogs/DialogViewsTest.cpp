/*
 * Drives the tempo picker, the next and previous overlays and the round countdown as a user would,
 * and checks what they show and report. The factories get one Picks object as delegate, so taps on
 * different views land in one ordered log. Tests that tap first put the view on the fixture's
 * window, since that is the window the test driver works on. The fixture starts as a phone, and
 * tests of both layouts switch to the tablet in their second round.
 */
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/WLMSpinnerView.h"
#include "app/workouts/dialogs/ChangeTempoView.h"
#include "app/workouts/dialogs/PlayNextRecentView.h"
#include "app/workouts/dialogs/RoundTimerView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

using namespace dialogs_test;

namespace {

class Picks : public ChangeTempDelegate, public PlayNextRecentViewDelegate {
  public:
    // The index goes into the log text, so a tap on the normal choice reads "tempo 2".
    void changeTempViewDismissedWithIndex(std::int64_t index) override {
        log.push_back("tempo " + std::to_string(index));
    }
    void playViewDidNext() override { log.push_back("next"); }
    void playViewDidPrevious() override { log.push_back("previous"); }
    std::vector<std::string> log;
};

class DialogViews : public ::testing::Test {
  protected:
    // Puts the view on the window, as the player does.
    template <class V>
    std::shared_ptr<V> shown(std::shared_ptr<V> view) {
        // A null view passes through untouched, so the test's own ASSERT_TRUE reports the failure
        // instead of a crash here.
        if (view) screen.window->addSubview(view);
        return view;
    }
    WindowFixture screen;
    std::shared_ptr<Picks> picks = std::make_shared<Picks>();
};

// Gives one letter per choice in the order fast, normal, slow: X for highlighted label and green
// corner together, h for the label alone, c for the corner alone, - for neither. A picker at mode
// 2 reads "-X-", and a half-applied mark shows up as h or c.
std::string marks(const ChangeTempoView& v) {
    std::string out;
    const auto green = UIColorCustomColor::myGreenColor();
    for (auto [label, corner] : {std::pair{v.lbFast, v.lbFastCorner},
                                 {v.lbNorm, v.lbNormCorner},
                                 {v.lbSlow, v.lbSlowCorner}}) {
        // A corner without a background colour counts as not green; the presence test has to come
        // before the dereference.
        bool green_corner = corner->backgroundColor() && *corner->backgroundColor() == green;
        out += label->isHighlighted() ? (green_corner ? "X" : "h") : (green_corner ? "c" : "-");
    }
    return out;
}

}  // namespace

TEST_F(DialogViews, ThePickerLoadsItsDeviceLayoutWithTranslatedChoices) {
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        // Nothing in the loop goes back to the phone, so the phone round must come first. The next
        // fixture resets the device.
        if (pad) ui::Device::current().setPad();
        auto picker = makeChangeTempoView({10, 20, 300, 50}, picks);
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->className(), pad ? "ChangeTempoView_iPad" : "ChangeTempoView_iPhone");
        EXPECT_EQ(picker->frame(), (gfx::Rect{10, 20, 300, 50}));
        EXPECT_EQ(picker->view()->superview(), picker);
        EXPECT_EQ(picker->lbFast->text(), "Fast");
        EXPECT_EQ(picker->lbNorm->text(), "Normal");
        EXPECT_EQ(picker->lbSlow->text(), "Slow");
        EXPECT_EQ(picker->lbFastCorner->text(), "");
        EXPECT_EQ(picker->lbFast->font().pointSize(), pad ? 10 : 16);
        // The tags equal the tempo numbers that a tap reports and that setCurrentMode takes.
        EXPECT_EQ((std::vector<int>{picker->btnFast->tag(), picker->btnNorm->tag(),
                                    picker->btnSlow->tag()}),
                  (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(marks(*picker), "---") << "nothing marked until the owner says";
    }
}

TEST_F(DialogViews, ThePickerMarksOnlyATempoItKnows) {
    auto picker = makeChangeTempoView({0, 0, 300, 50}, picks);
    ASSERT_TRUE(picker);
    for (auto [mode, expected] : std::vector<std::pair<int, const char*>>{
             {1, "X--"}, {2, "-X-"}, {3, "--X"}, {0, "---"}, {4, "---"}, {-1, "---"}}) {
        SCOPED_TRACE(mode);
        // Marking fast first gives the second call something to clear: with mode 0 or 4 the result
        // must go from "X--" to "---", not stay as it was.
        picker->setCurrentMode(1);
        picker->setCurrentMode(mode);
        EXPECT_EQ(marks(*picker), expected);
    }
}

TEST_F(DialogViews, ATapOnAChoiceReportsItsTempoWhateverIsMarked) {
    auto picker = shown(makeChangeTempoView({0, 100, 300, 50}, picks));
    ASSERT_TRUE(picker);
    picker->setCurrentMode(2);
    ui::TestDriver driver(screen.window);
    // Normal is already marked here, so this tap proves that choosing the current tempo again is
    // reported too.
    EXPECT_TRUE(driver.tap("tempo normal"));
    EXPECT_TRUE(driver.tap("tempo fast"));
    EXPECT_TRUE(driver.tap("tempo slow"));
    EXPECT_EQ(picks->log, (std::vector<std::string>{"tempo 2", "tempo 1", "tempo 3"}));
    EXPECT_EQ(picker->superview(), screen.window) << "the picker stays until its owner acts";

    picker->hideView(true);
    EXPECT_EQ(picker->alpha(), 0);
    EXPECT_FALSE(picker->isUserInteractionEnabled());
    picker->hideView(false);
    EXPECT_EQ(picker->alpha(), 1);
    EXPECT_TRUE(picker->isUserInteractionEnabled());
}

TEST_F(DialogViews, OverlaysHaveTheNextGroupsSizeAndShowOneGroup) {
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        if (pad) ui::Device::current().setPad();
        // The 1 by 1 size is a dummy: the overlay keeps the origin 5, 6 and takes its size from
        // the layout.
        auto next = makePlayNextRecentView({5, 6, 1, 1}, picks, true);
        auto previous = makePlayNextRecentView({5, 6, 1, 1}, picks, false);
        ASSERT_TRUE(next && previous);
        // With equal sizes the frame checks below could not tell which group the overlay was sized
        // from.
        EXPECT_NE(previous->playPreviousView->frame().size, next->playNextView->frame().size)
            << "the layout gives the groups different sizes";
        EXPECT_EQ(next->frame(), (gfx::Rect{{5, 6}, next->playNextView->frame().size}));
        EXPECT_EQ(previous->frame(), next->frame());
        EXPECT_EQ(next->playNextView->superview(), next);
        // The group not shown is still reachable through its member, but hangs in no view.
        EXPECT_FALSE(next->playPreviousView->superview());
        EXPECT_EQ(previous->playPreviousView->superview(), previous);
        EXPECT_FALSE(previous->playNextView->superview());
    }
}

TEST_F(DialogViews, OverlayTapsReachTheDelegateAndEitherHideHidesTheWhole) {
    auto next = shown(makePlayNextRecentView({10, 300, 0, 0}, picks, true));
    auto previous = shown(makePlayNextRecentView({100, 300, 0, 0}, picks, false));
    ASSERT_TRUE(next && previous);
    ui::TestDriver driver(screen.window);
    EXPECT_TRUE(driver.tap("next exercise"));
    EXPECT_TRUE(driver.tap("previous exercise"));
    EXPECT_EQ(picks->log, (std::vector<std::string>{"next", "previous"}));

    // The call for the other group is used on purpose: on a next overlay, hidePrevView hides and
    // hideNextView shows the same whole view.
    next->hidePrevView(true);
    EXPECT_EQ(next->alpha(), 0);
    EXPECT_FALSE(next->isUserInteractionEnabled());
    EXPECT_FALSE(driver.tap("next exercise"));
    next->hideNextView(false);
    EXPECT_EQ(next->alpha(), 1);
    EXPECT_TRUE(next->isUserInteractionEnabled());
}

TEST_F(DialogViews, TheCountdownShowsTheShareOfTimeLeft) {
    RoundTimerView timer({0, 0, 100, 106});
    // The reference stays valid because the timer, which outlives it, holds the ring.
    const auto& ring = *timer.spinnerView();
    // From 100 by 106 the ring loses 6 each way, giving 94 by 100, and is centred across with 3 on
    // either side but starts at the top.
    EXPECT_EQ(ring.frame(), (gfx::Rect{3, 0, 94, 100}));
    EXPECT_EQ(timer.timerLabel()->frame(), ring.frame());
    EXPECT_EQ(ring.color(), UIColorCustomColor::textRedColor());
    EXPECT_EQ(ring.wellThickness(), 3);
    EXPECT_TRUE(ring.bIsUseDash());

    struct Case {
        const char* name;
        std::int64_t value, total;
        const char* text;
        double progress;
    };
    // The cases run in order on one timer. The total of 0 therefore expects the text and progress
    // left by the case before it, and 3700 seconds split into 1 hour, 1 minute and 40 seconds.
    std::vector<Case> cases = {
        {"new: full ring, no text", -1, -1, "", 1.0},
        {"half the time left", 30, 60, "00:30", 0.5},
        {"a total of 0 changes nothing", 10, 0, "00:30", 0.5},
        {"no time left", 0, 60, "00:00", 0.0},
        {"over an hour", 3700, 7400, "01:01:40", 0.5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A negative total marks the case that looks at the timer before any update.
        if (c.total >= 0) timer.updateWithTimerValue(c.value, c.total);
        EXPECT_EQ(timer.timerLabel()->text(), c.text);
        EXPECT_DOUBLE_EQ(ring.progress(), c.progress);
    }
}
