/*
 * Exercises tasks and their completion sources: how a result or error gets in, how it travels
 * through chained continuations, and on which thread those continuations run. A source completed
 * on the main thread runs its chain inline, so such tests check results straight away. A source
 * completed on a worker only posts the continuation to the main run loop, so those tests must turn
 * the loop through the fixture's settle before they look. The later tests join several tasks into
 * one with whenAll.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Task.h"

namespace base {

// Each test gets the one main run loop and a ready-made error whose domain and code (7) are
// compared further on.
class TaskTest : public ::testing::Test {
  protected:
    RunLoop& loop = RunLoop::main();
    Error failure{"test.domain", 7};

    // Turns the main loop until the task completes or the limit of 5 runs out, and returns what
    // runUntil reports. Without turning the loop, a continuation posted from a worker would never
    // run.
    template <class T>
    bool settle(const Task<T>& t) {
        return loop.runUntil([&] { return t.isCompleted(); }, 5);
    }
};

TEST_F(TaskTest, CompletedFactoriesAndSourceStates) {
    auto ok = Task<int>::fromResult(5);
    EXPECT_TRUE(ok.isCompleted());
    EXPECT_FALSE(ok.isFaulted());
    EXPECT_EQ(ok.result(), 5);

    auto bad = Task<std::string>::fromError(failure);
    EXPECT_TRUE(bad.isFaulted());
    EXPECT_EQ(bad.error(), failure);
    EXPECT_EQ(bad.result(), "");  // no result: a default value, not a crash

    TaskCompletionSource<int> tcs;
    auto task = tcs.task();
    EXPECT_FALSE(task.isCompleted());
    // The first completion wins. The value 1 stays, and the later 2, the error and the 3 change
    // nothing; the try forms report the refusal by returning false.
    EXPECT_TRUE(tcs.trySetResult(1));
    EXPECT_FALSE(tcs.trySetResult(2));
    EXPECT_FALSE(tcs.trySetError(failure));
    tcs.setResult(3);  // ignored and logged
    EXPECT_EQ(task.result(), 1);

    EXPECT_TRUE(Task<void>::fromResult().isCompleted());
}

TEST_F(TaskTest, ThenChainsValuesTasksAndVoid) {
    TaskCompletionSource<int> tcs;
    std::vector<std::string> seen;
    // Covers the kinds of continuation: one returning a plain value, one returning a task, one
    // returning nothing and one taking no argument. The returned task is unwrapped, so the next
    // step receives the string itself. With 21 the chain goes 42, "42", "void", 1.5.
    auto chained =
        tcs.task()
            .then([](const int& v) { return v * 2; })
            .then([](const int& v) { return Task<std::string>::fromResult(std::to_string(v)); })
            .then([&](const std::string& s) { seen.push_back(s); })
            .then([&] {
                seen.push_back("void");
                return 1.5;
            });
    // Nothing may run before the source completes; building the chain only registers the steps.
    EXPECT_TRUE(seen.empty());
    tcs.setResult(21);  // on the main thread: the chain runs inline
    EXPECT_EQ(seen, (std::vector<std::string>{"42", "void"}));
    ASSERT_TRUE(chained.isCompleted());
    EXPECT_EQ(chained.result(), 1.5);
}

TEST_F(TaskTest, ErrorSkipsThenAndReachesCatchAndContinueWith) {
    int thenCalls = 0;
    // The error passes over then untouched and reaches catchError, whose return value turns the
    // chain back into a success: code 7 times 10 gives 70.
    auto recovered = Task<int>::fromError(failure)
                         .then([&](const int& v) {
                             ++thenCalls;
                             return v + 1;
                         })
                         .catchError([&](const Error& e) { return int(e.code()) * 10; });
    EXPECT_EQ(thenCalls, 0);
    EXPECT_EQ(recovered.result(), 70);

    // A successful task passes its value through catchError without calling the handler, so the
    // result is 3 and not -1.
    auto passthrough = Task<int>::fromResult(3).catchError([](const Error&) { return -1; });
    EXPECT_EQ(passthrough.result(), 3);

    std::string seen;
    // Unlike then and catchError, continueWith receives the finished task itself, so it runs on
    // failure too. The outcome is that of the task it returns, which is why summary is not
    // faulted.
    auto summary = Task<int>::fromError(failure).continueWith([&](const Task<int>& t) {
        seen = t.isFaulted() ? t.error().domain() : "ok";
        return Task<void>::fromResult();
    });
    EXPECT_EQ(seen, "test.domain");
    EXPECT_TRUE(summary.isCompleted());
    EXPECT_FALSE(summary.isFaulted());

    // A handler may itself return a failed task; its error then replaces the one being handled.
    auto retried = Task<int>::fromError(failure).catchError(
        [](const Error&) { return Task<int>::fromError(Error("other", 2)); });
    EXPECT_EQ(retried.error().domain(), "other");
}

TEST_F(TaskTest, ThrowingContinuationBecomesTaskError) {
    auto t =
        Task<int>::fromResult(1).then([](const int&) -> int { throw std::runtime_error("nope"); });
    // An exception must not escape from then. It becomes an error in the task domain, with the
    // text of what() kept in the description.
    ASSERT_TRUE(t.isFaulted());
    EXPECT_EQ(t.error().domain(), kTaskErrorDomain);
    EXPECT_NE(t.error().localizedDescription().find("nope"), std::string::npos);

    // A thrown value that is not a std::exception has no what() to read, yet must end up in the
    // same domain.
    auto caught = Task<void>::fromError(failure).catchError([](const Error&) { throw 42; });
    EXPECT_EQ(caught.error().domain(), kTaskErrorDomain);
}

TEST_F(TaskTest, CompletionOffMainThreadRunsContinuationOnMainThread) {
    TaskCompletionSource<int> tcs;
    bool onMain = false;
    int value = 0;
    auto done = tcs.task().then([&](const int& v) {
        onMain = isMainThread();
        value = v;
    });
    // The lambda holds its own copy of the source, which still completes the same task; it is
    // mutable because setResult is called on that copy. Joining first means the completion has
    // happened before value is read.
    std::thread([tcs]() mutable { tcs.setResult(9); }).join();
    EXPECT_EQ(value, 0);  // posted, not run on the worker
    ASSERT_TRUE(settle(done));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(value, 9);
}

TEST_F(TaskTest, ContinuationOnAGivenQueueRunsOffMain) {
    auto queue = std::make_shared<OperationQueue>();
    // Starts as true so that a false at the end proves the continuation ran and wrote it. It is
    // atomic because a queue thread writes it.
    std::atomic<bool> onMain{true};
    auto t = Task<int>::fromResult(2).then(
        [&](const int& v) {
            onMain = isMainThread();
            return v + 1;
        },
        queue);
    // Waiting on the queue is enough here: with an explicit queue the main loop takes no part, so
    // settle is not needed.
    queue->waitUntilAllOperationsAreFinished();
    ASSERT_TRUE(t.isCompleted());
    EXPECT_FALSE(onMain.load());
    EXPECT_EQ(t.result(), 3);
}

TEST_F(TaskTest, WhenAllCollectsResultsInOrder) {
    std::vector<TaskCompletionSource<int>> sources(3);
    std::vector<Task<int>> tasks;
    for (auto& s : sources) tasks.push_back(s.task());
    auto all = whenAll(tasks);
    // Completed in the order 2, 0, 1 on purpose. The results must follow the position in the input
    // list, giving 10, 20, 30.
    sources[2].setResult(30);
    sources[0].setResult(10);
    EXPECT_FALSE(all.isCompleted());
    std::thread([&] { sources[1].setResult(20); }).join();
    ASSERT_TRUE(settle(all));
    EXPECT_EQ(all.result(), (std::vector<int>{10, 20, 30}));

    // An empty list has nothing to wait for and must complete at once, or its waiters would hang.
    EXPECT_TRUE(whenAll(std::vector<Task<int>>{}).isCompleted());
    EXPECT_TRUE(whenAll(std::vector<Task<void>>{}).isCompleted());
}

TEST_F(TaskTest, WhenAllFirstErrorWins) {
    TaskCompletionSource<int> slow, first, second;
    auto all = whenAll(std::vector<Task<int>>{slow.task(), first.task(), second.task()});
    first.setError(Error("first", 1));
    // The joined task has already failed with "first", so this later error must not replace it.
    second.setError(Error("second", 2));
    ASSERT_TRUE(all.isFaulted());  // no need to wait for the slow one
    EXPECT_EQ(all.error().domain(), "first");

    TaskCompletionSource<void> v1, v2;
    auto voids = whenAll(std::vector<Task<void>>{v1.task(), v2.task()});
    v1.setResult();
    // One of two finished is not enough for success; the joined task stays open until the other
    // one ends, here with an error.
    EXPECT_FALSE(voids.isCompleted());
    v2.setError(failure);
    EXPECT_EQ(voids.error(), failure);
}

TEST_F(TaskTest, ManyTasksFromWorkersAllJoin) {
    OperationQueue queue;
    std::vector<Task<int>> tasks;
    for (int i = 0; i < 50; ++i) {
        // The source is local to one pass of the loop. The copy captured by the operation is what
        // completes the task after this one is gone.
        TaskCompletionSource<int> tcs;
        tasks.push_back(tcs.task());
        queue.addOperation([tcs, i]() mutable { tcs.setResult(i); });
    }
    auto sum = whenAll(tasks).then([](const std::vector<int>& v) {
        int s = 0;
        for (int x : v) s += x;
        return s;
    });
    // The queue's threads finish in no fixed order, and the sum is complete only after the main
    // loop has run what they posted. The values 0 to 49 add up to 1225.
    ASSERT_TRUE(settle(sum));
    EXPECT_EQ(sum.result(), 50 * 49 / 2);
}

}  // namespace base
