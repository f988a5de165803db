/*
 * Pins down the order, time and thread in which the main run loop runs its work: plain posts,
 * delayed posts, file descriptor events and posts from other threads. Time is manual except where
 * a test installs a real clock, so delayed tasks fire only when the test advances the loop. Tests
 * that need real waiting use runUntil with a limit in real seconds, or run together with quit. The
 * loop and the clock are shared by the process, so file descriptor sources are removed, the
 * endless timer chain is cancelled and the clock is put back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/base/WorkInFlight.h"

namespace base {

class RunLoopTest : public ::testing::Test {
  protected:
    // Undoes the switch to a RealClock made by one of the tests; the member still holds the clock
    // that was current at construction.
    void TearDown() override { Clock::setCurrent(clock); }

    RunLoop& loop = RunLoop::main();
    // The cast checks nothing: a ManualClock must already be the current clock when the fixture is
    // built.
    std::shared_ptr<ManualClock> clock = std::static_pointer_cast<ManualClock>(Clock::current());
};

TEST_F(RunLoopTest, MainLoopIsBoundToTheTestThread) {
    EXPECT_TRUE(loop.isMainThread());
    EXPECT_TRUE(isMainThread());
    EXPECT_EQ(RunLoop::current(), &loop);
    // Starts as true, so the check fails if the thread never writes it. join() makes the write
    // visible here.
    bool other = true;
    std::thread([&] { other = isMainThread(); }).join();
    EXPECT_FALSE(other);
}

TEST_F(RunLoopTest, PostedTasksRunInOrderOnALaterTurn) {
    std::vector<int> order;
    loop.post([&] {
        order.push_back(1);
        // Queued behind the task that pushes 2, which is already waiting by the time this one is
        // posted.
        loop.post([&] { order.push_back(3); });
    });
    loop.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    // A single call also runs what its tasks post, so 3 is there without a second one.
    loop.runPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunLoopTest, PostThenQuitEndsRun) {
    int ran = 0;
    loop.post([&] { ++ran; });
    // Without this task run() would go on waiting once the first one is done.
    loop.post([&] { loop.quit(); });
    loop.run();
    EXPECT_EQ(ran, 1);
}

TEST_F(RunLoopTest, DelayedTasksRunInDueOrderWithClockAtDueTime) {
    Time start = clock->now();
    std::vector<std::pair<int, double>> ran;
    auto record = [&](int tag) {
        // `tag` is copied because the parameter is gone once record returns; the other captures
        // refer to locals that outlive the tasks.
        return [&, tag] { ran.emplace_back(tag, clock->now() - start); };
    };
    loop.postDelayed(3, record(3));
    loop.postDelayed(1, record(1));
    loop.postDelayed(2, record(2));
    loop.postDelayed(2, record(22));  // same due time: posting order
    loop.advance(1.5);
    ASSERT_EQ(ran.size(), 1u);
    // Goes from 1.5 to 11.5 with stops at 2 and 3, so each task sees the clock at its own due time
    // and not at the end of the step.
    loop.advance(10);
    std::vector<std::pair<int, double>> expected{{1, 1.0}, {2, 2.0}, {22, 2.0}, {3, 3.0}};
    EXPECT_EQ(ran, expected);
    EXPECT_DOUBLE_EQ(clock->now() - start, 11.5);
}

TEST_F(RunLoopTest, DelayedTaskPostedDuringAdvanceRunsWhenDueInsideTheSameAdvance) {
    std::vector<double> at;
    Time start = clock->now();
    loop.postDelayed(1, [&] {
        at.push_back(clock->now() - start);
        // Due at 1 + 1 = 2: the delay counts from the clock as it stands inside the task, not from
        // the end of the advance at 5.
        loop.postDelayed(1, [&] { at.push_back(clock->now() - start); });
        loop.post([&] { at.push_back(-1); });  // runs before the clock moves on
    });
    loop.advance(5);
    EXPECT_EQ(at, (std::vector<double>{1, -1, 2}));
}

TEST_F(RunLoopTest, CancelledDelayedTaskNeverRuns) {
    bool ran = false;
    auto id = loop.postDelayed(2, [&] { ran = true; });
    loop.advance(1);
    EXPECT_TRUE(loop.cancel(id));
    loop.advance(100);
    loop.runPending();
    EXPECT_FALSE(ran);
    // The id is spent after the first cancel, so a second one reports false.
    EXPECT_FALSE(loop.cancel(id));
    EXPECT_EQ(loop.pendingDelayedCount(), 0u);
}

TEST_F(RunLoopTest, ManualClockDoesNotFireTimersByItself) {
    bool ran = false;
    loop.postDelayed(0.001, [&] { ran = true; });
    // Waits fifty times the delay in real time, but the manual clock stands still and the task
    // never becomes due.
    EXPECT_FALSE(loop.runUntil([&] { return ran; }, 0.05));
    loop.advance(0.001);
    EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, RepeatingDelayedChainTicks420TimesIn420Seconds) {
    int ticks = 0;
    RunLoop::TaskId next = 0;
    // Each tick posts the next one, so one task is always waiting. The tick due at exactly 420
    // still belongs to the advance.
    std::function<void()> tick = [&] {
        ++ticks;
        next = loop.postDelayed(1.0, tick);
    };
    next = loop.postDelayed(1.0, tick);
    loop.advance(420);
    EXPECT_EQ(ticks, 420);
    // The 421st tick is still waiting and refers to locals of this test, so it must be gone before
    // they are.
    loop.cancel(next);
}

TEST_F(RunLoopTest, TasksPostedFromFourThreadsAllRunOnTheMainThread) {
    constexpr int kThreads = 4, kPerThread = 250;
    std::atomic<int> offMain{0};
    // Needs no atomic as long as the tasks run on the main thread, which is the very thing
    // `offMain` checks.
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                postToMain([&] {
                    if (!isMainThread()) ++offMain;
                    ++ran;
                });
            }
        });
    }
    // The tasks refer to locals, so all 4 * 250 = 1000 have to run before the test returns.
    EXPECT_TRUE(loop.runUntil([&] { return ran == kThreads * kPerThread; }, 10));
    for (auto& t : threads) t.join();
    EXPECT_EQ(offMain.load(), 0);
}

TEST_F(RunLoopTest, QuitFromAnotherThreadWakesABlockedRun) {
    std::thread other([&] {
        // Gives run() time to block first, so that quit() has to wake it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.quit();
    });
    loop.run();  // returns only because the other thread woke it
    other.join();
}

// Posts from other threads race the loop draining their wake-ups; a wake-up drained before it
// was counted would leave the loop deaf to every later post and quit. A pipe ends the run if so,
// rather than letting the test hang.
TEST_F(RunLoopTest, WakeUpsRacingTheirDrainAreNeverLost) {
    int rescue[2];
    ASSERT_EQ(::pipe(rescue), 0);
    std::atomic<bool> rescued{false};
    // A readable descriptor reaches the loop without a post, so this way out works even if
    // wake-ups are lost.
    auto source = loop.addFd(rescue[0], RunLoop::kRead, [&](unsigned) {
        rescued = true;
        loop.quit();
    });
    constexpr int kThreads = 4;
    constexpr int kPerThread = 5000;
    std::atomic<int> ran{0};
    std::atomic<bool> returned{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) loop.post([&] { ++ran; });
        });
    }
    std::thread closer([&] {
        // Joined first, so that quit() comes after the last post.
        for (auto& p : posters) p.join();
        loop.quit();
        // Allows 500 * 10 ms, about 5 seconds, for run() to return before the pipe is used.
        for (int i = 0; i < 500 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!returned) {
            EXPECT_EQ(::write(rescue[1], "x", 1), 1);
        }
    });
    loop.run();
    // Set before the join, or the closer would sit out its full wait and then write to the pipe.
    returned = true;
    closer.join();
    loop.removeFd(source);
    ::close(rescue[0]);
    ::close(rescue[1]);
    EXPECT_FALSE(rescued);
    // Runs whatever was still queued when quit() ended the run, so the count of 20,000 does not
    // depend on that moment.
    loop.runPending();
    EXPECT_EQ(ran.load(), kThreads * kPerThread);
}

TEST_F(RunLoopTest, FdSourceFiresWhenPipeBecomesReadable) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    unsigned seen = 0;
    char byte = 0;
    auto id = loop.addFd(fds[0], RunLoop::kRead, [&](unsigned events) {
        seen = events;
        // Takes the byte out; otherwise the pipe would stay readable and the callback would fire
        // again.
        ASSERT_EQ(::read(fds[0], &byte, 1), 1);
    });
    loop.runPending();
    EXPECT_EQ(seen, 0u);
    std::thread writer([&] { ASSERT_EQ(::write(fds[1], "x", 1), 1); });
    EXPECT_TRUE(loop.runUntil([&] { return seen != 0; }, 5));
    writer.join();
    EXPECT_TRUE(seen & RunLoop::kRead);
    EXPECT_EQ(byte, 'x');
    // Removed before the close, as the system may give the same number to the next descriptor
    // opened.
    loop.removeFd(id);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(RunLoopTest, FdSourceMayRemoveItselfAndOthersInsideItsCallback) {
    int a[2], b[2];
    ASSERT_EQ(::pipe(a), 0);
    ASSERT_EQ(::pipe(b), 0);
    ASSERT_EQ(::write(a[1], "x", 1), 1);
    ASSERT_EQ(::write(b[1], "x", 1), 1);
    int calls = 0;
    RunLoop::SourceId idA = 0, idB = 0;
    // Leaves both bytes unread, so the pipes stay readable and only the removal can stop further
    // calls. The ids are captured by reference because they are assigned after this point.
    auto onReady = [&](unsigned) {
        ++calls;
        loop.removeFd(idA);
        loop.removeFd(idB);
    };
    idA = loop.addFd(a[0], RunLoop::kRead, onReady);
    idB = loop.addFd(b[0], RunLoop::kRead, onReady);
    loop.runPending();
    loop.runPending();
    EXPECT_EQ(calls, 1);  // both were ready; the second was removed before its turn
    for (int fd : {a[0], a[1], b[0], b[1]}) ::close(fd);
}

TEST_F(RunLoopTest, UpdateFdSwitchesToWriteInterest) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    unsigned seen = 0;
    // An empty pipe can be written to at once, so silence with interest 0 shows that the mask is
    // obeyed.
    auto id = loop.addFd(fds[1], 0, [&](unsigned events) { seen |= events; });
    loop.runPending();
    EXPECT_EQ(seen, 0u);
    loop.updateFd(id, RunLoop::kWrite);
    loop.runPending();
    EXPECT_TRUE(seen & RunLoop::kWrite);
    loop.removeFd(id);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(RunLoopTest, RunUntilTimesOutInRealTimeEvenWithManualClock) {
    Time before = clock->now();
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.05));
    EXPECT_EQ(clock->now(), before);
    // A condition that already holds counts even with no time to wait.
    EXPECT_TRUE(loop.runUntil([] { return true; }, 0));
}

// Work on a worker thread that takes real time, then hands a second piece to another worker:
// both results arrive before the clock reaches a timer due at once after the start.
TEST_F(RunLoopTest, AdvanceWhenQuietLetsWorkInFlightFinishBeforeTheClockMoves) {
    OperationQueue queue;
    Time start = clock->now();
    std::vector<std::pair<std::string, double>> ran;
    auto record = [&](const std::string& what) { ran.emplace_back(what, clock->now() - start); };
    loop.postDelayed(0.5, [&] { record("timer"); });
    queue.addOperation([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        // Posts while the operation is still running, so there is no moment with neither work in
        // flight nor a task queued.
        postToMain([&] {
            record("first");
            queue.addOperation([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                postToMain([&] { record("second"); });
            });
        });
    });
    // The two pieces take some 120 ms of real time, well inside the 5 second hold, and so both are
    // recorded at 0.0.
    loop.advanceWhenQuiet(1, 5);
    std::vector<std::pair<std::string, double>> expected{
        {"first", 0.0}, {"second", 0.0}, {"timer", 0.5}};
    EXPECT_EQ(ran, expected);
    EXPECT_DOUBLE_EQ(clock->now() - start, 1.0);
}

// A piece of work that never ends holds the clock for the hold time only: the clock goes on,
// and a later step no longer waits for it.
TEST_F(RunLoopTest, HungWorkInFlightHoldsTheClockOnlyForTheHoldTime) {
    WorkInFlight hung;
    // At least one, not exactly one: the count is not tied to this object, and other work may add
    // to it.
    EXPECT_GE(WorkInFlight::countStartedWithin(60), 1u);
    Time start = clock->now();
    bool fired = false;
    loop.postDelayed(2, [&] { fired = true; });
    loop.advanceWhenQuiet(3, 0.05);
    EXPECT_TRUE(fired);
    EXPECT_DOUBLE_EQ(clock->now() - start, 3.0);
    EXPECT_TRUE(loop.runUntilQuiet(0.05));
}

TEST_F(RunLoopTest, ThrowingTaskIsContainedAndLaterTasksStillRun) {
    bool after = false;
    loop.post([] { throw std::runtime_error("boom"); });
    loop.post([&] { after = true; });
    loop.runPending();
    EXPECT_TRUE(after);
}

TEST_F(RunLoopTest, NestedRunPendingInsideATaskKeepsBothBatches) {
    std::vector<int> order;
    loop.post([&] {
        order.push_back(1);
        loop.post([&] { order.push_back(3); });
        // Takes only what was posted since the outer batch began, so 3 runs before 4 while 2 stays
        // with the outer batch and comes last.
        loop.runPending();  // a task that spins the loop itself
        order.push_back(4);
    });
    loop.post([&] { order.push_back(2); });
    loop.runPending();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4, 2}));
}

TEST_F(RunLoopTest, RealClockFiresDelayedTasksByRealTime) {
    Clock::setCurrent(std::make_shared<RealClock>());
    bool ran = false;
    loop.postDelayed(0.02, [&] { ran = true; });
    // Returns as soon as the task has run; 5 seconds is only the limit for a slow machine.
    EXPECT_TRUE(loop.runUntil([&] { return ran; }, 5));
}

struct Target {
    int hits = 0;
    void hit(int n) { hits += n; }
};

TEST_F(RunLoopTest, BindWeakDropsWorkForAnObjectThatHasGoneAway) {
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> weak = target;
    loop.postDelayed(1, bindWeak(weak, [](Target& t) { t.hit(1); }));
    loop.advance(1);
    EXPECT_EQ(target->hits, 1);

    // A member function with a parameter binds too, and the argument arrives at the call: 1 + 5 =
    // 6.
    auto withArg = bindWeak(weak, &Target::hit);
    withArg(5);
    EXPECT_EQ(target->hits, 6);

    loop.postDelayed(1, bindWeak(weak, [](Target& t) { t.hit(100); }));
    target.reset();
    loop.advance(1);  // dropped silently
    withArg(5);
    // Both callbacks were bound through the weak pointer and `withArg` is still alive, so this
    // also shows that binding does not own the target.
    EXPECT_TRUE(weak.expired());
}

}  // namespace base
