/*
 * Checks wall time and uptime of a hand-driven clock and the swapping of the process-wide one.
 * Most cases drive a local clock; those that go through the shared clock rely on the fixture,
 * which captures it on construction and puts it back after each test.
 */
#include <gtest/gtest.h>

#include "platform/base/Clock.h"

namespace base {

// Some cases swap the shared clock; put the test main's back for whatever runs next.
class ClockTest : public ::testing::Test {
  protected:
    void TearDown() override { Clock::setCurrent(saved_); }

  private:
    // Runs when the fixture is built, before the test body can swap the clock.
    std::shared_ptr<Clock> saved_ = Clock::current();
};

TEST_F(ClockTest, TestMainInstallsManualClockAtFixedDate) {
    auto clock = Clock::current();
    ASSERT_TRUE(clock->isManual());
    EXPECT_EQ(clock->now().seconds(), 1768471200.0);  // 2026-01-15 10:00:00 UTC
}

TEST_F(ClockTest, ManualClockMovesWallAndUptimeTogether) {
    ManualClock clock(Time::fromSeconds(1000));
    double up = clock.uptime();
    clock.advanceBy(2.5);
    EXPECT_EQ(clock.now().seconds(), 1002.5);
    EXPECT_EQ(clock.uptime(), up + 2.5);

    // Setting forward from 1002.5 to 1010 adds 7.5 to uptime, making 10 in all.
    clock.set(Time::fromSeconds(1010));
    EXPECT_EQ(clock.now().seconds(), 1010);
    EXPECT_EQ(clock.uptime(), up + 10);
}

TEST_F(ClockTest, ManualUptimeNeverGoesBack) {
    ManualClock clock(Time::fromSeconds(1000));
    clock.advanceBy(5);
    // Wall time drops from 1005 to 900, but uptime holds at 5.
    clock.set(Time::fromSeconds(900));
    EXPECT_EQ(clock.now().seconds(), 900);
    EXPECT_EQ(clock.uptime(), 5);
    clock.advanceBy(-3);  // ignored
    EXPECT_EQ(clock.uptime(), 5);
}

TEST_F(ClockTest, SetCurrentReplacesAndNullRestoresRealClock) {
    auto manual = std::make_shared<ManualClock>(Time::fromSeconds(42));
    Clock::setCurrent(manual);
    EXPECT_EQ(Clock::current(), manual);
    Clock::setCurrent(nullptr);
    EXPECT_FALSE(Clock::current()->isManual());
    EXPECT_GT(Clock::current()->now().seconds(), 1.7e9);  // after 2023
}

TEST_F(ClockTest, RealUptimeIsMonotonic) {
    RealClock clock;
    double a = clock.uptime();
    double b = clock.uptime();
    EXPECT_LE(a, b);
}

}  // namespace base
