/*
 * Tests queues that run functions on worker threads, the main queue that runs them on the main run
 * loop, and a helper that runs a function once. Tests add operations and then wait, either for the
 * queue to finish or by running the main loop until a condition holds. Operations capture locals
 * of the test by reference, so the waiting also keeps those locals alive long enough. Gate holds
 * an operation at a known point where a test depends on what has started.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/base/Once.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"

namespace base {

// A gate the test opens when it is ready; operations block on it.
class Gate {
  public:
    void open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_);
        // The flag stays set after open, so a wait that comes late returns at once, and waking up
        // without cause leads back to waiting.
        cv_.wait(lock, [&] { return open_; });
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(OperationQueueTest, RunsEveryOperationOffTheMainThread) {
    OperationQueue queue;
    std::atomic<int> ran{0}, onMain{0};
    for (int i = 0; i < 100; ++i) {
        queue.addOperation([&] {
            if (isMainThread()) ++onMain;
            ++ran;
        });
    }
    // Must come before the counters are read, because until then operations may still be changing
    // them.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 100);
    EXPECT_EQ(onMain.load(), 0);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, WidthLimitsConcurrency) {
    for (std::size_t width : {1u, 3u}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(width);
        std::atomic<int> now{0}, peak{0};
        for (int i = 0; i < 24; ++i) {
            queue.addOperation([&] {
                int n = ++now;
                int p = peak.load();
                // Raises the peak to n unless it is already higher. A failed exchange loads the
                // current peak into p, so the loop ends as soon as another thread has stored a
                // value at least as large.
                while (n > p && !peak.compare_exchange_weak(p, n)) {
                }
                // Keeps operations running long enough to overlap; if they ended at once, a queue
                // ignoring its width might still pass.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                --now;
            });
        }
        queue.waitUntilAllOperationsAreFinished();
        // For a width of 3 this is an upper bound only, since whether three operations really
        // overlap depends on scheduling.
        EXPECT_LE(peak.load(), int(width));
        if (width == 1) {
            EXPECT_EQ(peak.load(), 1);
        }
    }
}

TEST(OperationQueueTest, SerialQueueKeepsOrder) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::vector<int> order;
    // The vector has no lock of its own and relies on the width of 1, which lets one operation run
    // at a time.
    for (int i = 0; i < 50; ++i) queue.addOperation([&order, i] { order.push_back(i); });
    queue.waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(OperationQueueTest, CancelDropsOnlyOperationsNotYetStarted) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    // The first gate tells the test that the first operation is running, and the second keeps it
    // there. With a width of 1 the other five are then certain to be waiting when the queue is
    // cancelled.
    Gate started, release;
    std::atomic<int> ran{0};
    queue.addOperation([&] {
        started.open();
        release.wait();
        ++ran;
    });
    for (int i = 0; i < 5; ++i) queue.addOperation([&] { ++ran; });
    started.wait();
    // The count includes the running operation: one running and five waiting make 6, and
    // cancelling leaves the 1.
    EXPECT_EQ(queue.operationCount(), 6u);
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 1u);
    release.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 1);
}

TEST(OperationQueueTest, ThrowingOperationDoesNotStopTheQueue) {
    OperationQueue queue;
    std::atomic<bool> after{false};
    queue.setMaxConcurrentOperationCount(1);
    queue.addOperation([] { throw std::runtime_error("bad"); });
    queue.addOperation([&] { after = true; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(after.load());
}

TEST(OperationQueueTest, ResultsComeBackToMainWithPostToMain) {
    OperationQueue queue;
    int result = 0;
    bool resultOnMain = false;
    queue.addOperation([&] {
        int computed = 6 * 7;
        // The number is captured by value because the operation, and its local with it, may be
        // over before the main loop runs this function.
        postToMain([&, computed] {
            resultOnMain = isMainThread();
            result = computed;
        });
    });
    // Running the loop here is what lets the posted function execute. It also means that result is
    // written and read on the main thread, so it needs no atomic.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return result != 0; }, 5));
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(resultOnMain);
}

TEST(OperationQueueTest, MainQueueRunsOnTheMainLoopInOrder) {
    auto main = OperationQueue::mainQueue();
    EXPECT_TRUE(main->isMainQueue());
    std::vector<int> order;
    main->addOperation([&] { order.push_back(1); });
    main->addOperation([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());  // never inline
    EXPECT_EQ(main->operationCount(), 2u);
    // Called on the main thread, which is also the one to run these operations, so waiting has to
    // run them rather than just block.
    main->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    main->addOperation([&] { order.push_back(3); });
    main->cancelAllOperations();
    // Gives the cancelled operation its chance to run; the size staying at 2 shows that it was
    // dropped.
    RunLoop::main().runPending();
    EXPECT_EQ(order.size(), 2u);
}

TEST(OperationQueueTest, QueueReleasedFromItsOwnOperationDoesNotDeadlock) {
    auto queue = std::make_shared<OperationQueue>();
    std::atomic<bool> done{false};
    // Taken before the capture below moves the shared pointer away and leaves queue empty.
    auto* raw = queue.get();
    raw->addOperation([q = std::move(queue), &done]() mutable {
        q.reset();  // may be the last reference
        done = true;
    });
    // Watches the flag instead of waiting on the queue, which may already be destroyed by its own
    // operation.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 5));
}

TEST(OnceTest, RunsOnceAcrossThreads) {
    Once once;
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { once([&] { ++calls; }); });
    for (auto& t : threads) t.join();
    // Called again after the threads have ended, to check that a late caller is turned away as
    // well as the competing ones.
    once([&] { ++calls; });
    EXPECT_EQ(calls.load(), 1);
}

// A run that throws is no run: the next call runs the function again.
TEST(OnceTest, AFunctionThatThrowsRunsAgainOnTheNextCall) {
    Once once;
    int calls = 0;
    // Unlike an operation in a queue, a throwing function here passes its exception on to the
    // caller.
    EXPECT_THROW(once([&] {
                     ++calls;
                     throw std::runtime_error("not yet");
                 }),
                 std::runtime_error);
    once([&] { ++calls; });
    once([&] { ++calls; });
    // The run that threw and the one that succeeded make 2; the third call finds the work done and
    // adds nothing.
    EXPECT_EQ(calls, 2);
}

}  // namespace base
