/*
 * Drives timers through the main run loop and checks when they fire, what keeps them alive and
 * what ends them. Most tests call advance, which moves the clock and fires what falls due, so
 * seconds of timer time pass without waiting. A timer scheduled on the loop lives until it is
 * spent or invalidated, whereas one held by a Subscription ends with it unless released. The last
 * test swaps in the real clock and must put the old one back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"

namespace base {

class TimerTest : public ::testing::Test {
  protected:
    RunLoop& loop = RunLoop::main();
    // Taken before each test body, so the clock can be restored after a test replaces it.
    std::shared_ptr<Clock> clock = Clock::current();
};

TEST_F(TimerTest, RepeatingTimerTicksExactly420TimesIn420Seconds) {
    Time start = clock->now();
    int ticks = 0;
    double lastOffset = 0;
    auto timer = Timer::scheduledOnLoop(1.0, true, [&](Timer&) {
        ++ticks;
        lastOffset = clock->now() - start;
    });
    loop.advance(420);
    EXPECT_EQ(ticks, 420);
    // One call advances the full 420 seconds, yet each tick must see the clock at its own due
    // time; the last one reads exactly 420.
    EXPECT_EQ(lastOffset, 420.0);
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
}

TEST_F(TimerTest, FractionalIntervalDoesNotDrift) {
    int ticks = 0;
    auto timer = Timer::scheduledOnLoop(0.1, true, [&](Timer&) { ++ticks; });
    for (int i = 0; i < 100; ++i) loop.advance(0.1);  // 10 s in small steps
    // Adding 0.1 a hundred times in floating point need not reach exactly 10, so the last tick may
    // still be outstanding. The extra 0.05 brings it in without reaching the next one at 10.1.
    EXPECT_GE(ticks, 99);
    EXPECT_LE(ticks, 100);
    loop.advance(0.05);
    EXPECT_EQ(ticks, 100);
    timer->invalidate();
}

TEST_F(TimerTest, OneShotFiresOnceAndBecomesInvalid) {
    int ticks = 0;
    auto timer = Timer::scheduledOnLoop(2.0, false, [&](Timer&) { ++ticks; });
    EXPECT_EQ(timer->fireDate(), clock->now() + 2.0);
    EXPECT_EQ(timer->timeInterval(), 2.0);
    loop.advance(1.9);
    EXPECT_EQ(ticks, 0);
    loop.advance(10);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, InvalidateFromInsideTheCallbackStopsRepeats) {
    int ticks = 0;
    // The returned handle is dropped because the loop holds the timer. Invalidating on the third
    // tick must also leave no pending entry behind.
    Timer::scheduledOnLoop(1.0, true, [&](Timer& t) {
        if (++ticks == 3) t.invalidate();
    });
    loop.advance(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(loop.pendingDelayedCount(), 0u);
}

TEST_F(TimerTest, LoopKeepsTimerAndCapturedTargetAliveUntilInvalidated) {
    auto target = std::make_shared<int>(0);
    std::weak_ptr<int> weakTarget = target;
    std::weak_ptr<Timer> weakTimer;
    {
        auto timer = Timer::scheduledOnLoop(1.0, true, [target](Timer&) { ++*target; });
        weakTimer = timer;
    }
    // From here the timer's function holds the only strong reference to the target, and the loop
    // the only one to the timer.
    target.reset();
    loop.advance(3);
    ASSERT_FALSE(weakTimer.expired());
    EXPECT_EQ(*weakTarget.lock(), 3);

    weakTimer.lock()->invalidate();
    // The loop gets a turn after the invalidation before the test expects the timer and its target
    // to be gone.
    loop.runPending();
    EXPECT_TRUE(weakTimer.expired());
    EXPECT_TRUE(weakTarget.expired());
}

TEST_F(TimerTest, FireRunsNowWithoutMovingTheSchedule) {
    int ticks = 0;
    auto repeating = Timer::scheduledOnLoop(1.0, true, [&](Timer&) { ++ticks; });
    Time due = repeating->fireDate();
    // A manual fire is an extra tick: the due date stays, so advancing one second brings the count
    // to 2.
    repeating->fire();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(repeating->fireDate(), due);
    loop.advance(1);
    EXPECT_EQ(ticks, 2);
    repeating->invalidate();

    int once = 0;
    auto oneShot = Timer::scheduledOnLoop(5.0, false, [&](Timer&) { ++once; });
    // For a one-shot timer, firing by hand uses up its single shot, and the scheduled one must not
    // follow.
    oneShot->fire();
    EXPECT_FALSE(oneShot->isValid());
    loop.advance(10);
    EXPECT_EQ(once, 1);
}

TEST_F(TimerTest, InvalidatedTimerNeverFires) {
    int ticks = 0;
    auto timer = Timer::scheduledOnLoop(1.0, false, [&](Timer&) { ++ticks; });
    timer->invalidate();
    timer->fire();
    loop.advance(5);
    EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, EndingTheSubscriptionStopsTheTimerAndLetsGoOfItsFunction) {
    struct Case {
        const char* what;
        std::function<void(Subscription&)> end;
    };
    std::vector<Case> cases{
        {"destroyed", [](Subscription& s) { Subscription gone = std::move(s); }},
        {"reset", [](Subscription& s) { s.reset(); }},
        {"assigned over", [](Subscription& s) { s = Subscription(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ticks = std::make_shared<int>(0);
        std::weak_ptr<int> weakTicks = ticks;
        Subscription timer = Timer::scheduled(1.0, true, [ticks](Timer&) { ++*ticks; });
        loop.advance(2);
        EXPECT_EQ(*ticks, 2);
        // Drops the test's own reference, so the weak pointer shows whether the timer's function
        // has been destroyed.
        ticks.reset();
        c.end(timer);
        EXPECT_FALSE(timer);
        EXPECT_TRUE(weakTicks.expired()) << "the function goes with the timer";
        EXPECT_EQ(loop.pendingDelayedCount(), 0u);
        loop.advance(3);
    }
}

TEST_F(TimerTest, ReleasedSubscriptionLeavesTheTimerToTheLoop) {
    int ticks = 0;
    {
        Subscription timer = Timer::scheduled(1.0, true, [&](Timer& t) {
            if (++ticks == 4) t.invalidate();
        });
        // After release the handle no longer controls the timer, so leaving the scope does not
        // stop it. It ticks until it invalidates itself at 4.
        timer.release();
    }
    loop.advance(10);
    EXPECT_EQ(ticks, 4);
}

TEST_F(TimerTest, SpentOneShotLeavesTheSubscriptionNothingToEnd) {
    int ticks = 0;
    Subscription timer = Timer::scheduled(1.0, false, [&](Timer&) { ++ticks; });
    loop.advance(2);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(loop.pendingDelayedCount(), 0u);
    // Ending a subscription whose timer has already fired must be harmless.
    timer.reset();
}

TEST_F(TimerTest, RealClockFiresByRealTime) {
    // Set before the timer is created so that its schedule is measured on the real clock.
    Clock::setCurrent(std::make_shared<RealClock>());
    int ticks = 0;
    auto timer = Timer::scheduledOnLoop(0.01, true, [&](Timer&) { ++ticks; });
    EXPECT_TRUE(loop.runUntil([&] { return ticks >= 3; }, 5));
    timer->invalidate();
    // The current clock is shared by the whole process, so the next fixture would otherwise pick
    // up the real one.
    Clock::setCurrent(clock);
}

}  // namespace base
