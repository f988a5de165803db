/*
 * Checks that work tied to one thread aborts when it runs elsewhere, and that the abort message
 * names the function. Debug builds use death tests; with NDEBUG the only test shows that the check
 * disappears.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"

namespace base {
namespace {

#ifndef NDEBUG

class ThreadCheckTest : public ::testing::Test {
  protected:
    // The checks abort on a worker thread: the child process must start the test afresh.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Runs the function on a fresh thread and waits for it to end.
    template <class F>
    static void onWorker(F fn) {
        std::thread(fn).join();
    }
};

void mainThreadWork() {
    BASE_DCHECK_MAIN_THREAD();
}

TEST_F(ThreadCheckTest, PassesOnTheMainThreadAndAbortsNamingThePlaceElsewhere) {
    mainThreadWork();  // no abort here
    // The worker runs in a child process, so the abort does not end the test run.
    EXPECT_DEATH(onWorker(mainThreadWork),
                 "thread check failed: mainThreadWork must run on the main thread "
                 "\\(.*ThreadCheckTest.cpp:[0-9]+\\)");
}

TEST_F(ThreadCheckTest, RunLoopSourcesBelongToTheLoopThread) {
    auto& loop = RunLoop::main();
    EXPECT_DEATH(onWorker([&] { loop.addFd(0, RunLoop::kRead, [](unsigned) {}); }),
                 "addFd must run on the run loop's thread");
    EXPECT_DEATH(onWorker([&] { loop.runPending(); }),
                 "runPending must run on the run loop's thread");
    bool ran = false;
    onWorker([&] { loop.post([&] { ran = true; }); });  // posting is for any thread
    loop.runPending();
    EXPECT_TRUE(ran);
}

#else

// The condition has a side effect, so the flag staying false proves that it is not even evaluated.
TEST(ThreadCheckTest, CompiledOutWithoutDebugChecks) {
    bool evaluated = false;
    std::thread([&] { BASE_DCHECK_THREAD((evaluated = true), "nowhere"); }).join();
    EXPECT_FALSE(evaluated);
}

#endif

}  // namespace
}  // namespace base
