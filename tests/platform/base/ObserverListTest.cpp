/*
 * Tests a list of callbacks in which each registration is held by a Subscription handle and ends
 * with it. Functions are added, notify calls them in order with its argument, and the recorded
 * calls show which registrations were live. The tests cover the ways a handle can give up its
 * registration, changes made while a delivery is running, and either side being destroyed first.
 * The last one runs notify against another thread that keeps subscribing and ending.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/ObserverList.h"
#include "platform/base/Subscription.h"

namespace base {
namespace {

class ObserverListTest : public ::testing::Test {
  protected:
    ObserverList<int> list;
    std::vector<std::string> calls;

    // Records the tag joined with the notified number, so "a1" tells both who ran and in which
    // round.
    ObserverList<int>::Fn record(std::string tag) {
        return [this, tag](int n) { calls.push_back(tag + std::to_string(n)); };
    }
};

TEST_F(ObserverListTest, RunsInRegistrationOrderWhileSubscribed) {
    // The handles have to be kept in variables: a handle dropped at once would end its
    // registration before notify.
    auto a = list.add(record("a"));
    auto b = list.add(record("b"));
    list.notify(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_FALSE(list.add(nullptr)) << "an empty function registers nothing";
}

TEST_F(ObserverListTest, EachWayOfEndingASubscription) {
    struct Case {
        const char* what;
        std::function<void(Subscription&)> end;
        std::vector<std::string> expected;  // after notify(2)
    };
    std::vector<Case> cases{
        {"destroyed", [](Subscription& s) { Subscription gone = std::move(s); }, {"b2"}},
        {"reset", [](Subscription& s) { s.reset(); }, {"b2"}},
        {"assigned over", [](Subscription& s) { s = Subscription(); }, {"b2"}},
        {"moved away and kept",
         [](Subscription& s) {
             // Static, so that the handle is still held when notify runs after this function has
             // returned. It also outlives the case's list, so it ends up as a handle whose list is
             // gone.
             static Subscription kept;
             kept = std::move(s);
         },
         {"a2", "b2"}},
        {"released", [](Subscription& s) { s.release(); }, {"a2", "b2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record belongs to the fixture, but the cases share one test, so it is emptied for
        // each.
        calls.clear();
        ObserverList<int> local;
        auto rec = [this](std::string tag) {
            return [this, tag](int n) { calls.push_back(tag + std::to_string(n)); };
        };
        Subscription a = local.add(rec("a"));
        Subscription b = local.add(rec("b"));
        c.end(a);
        // Holds in every case, including the two in which the observer goes on being called: there
        // the registration was moved to another handle or released from handles altogether.
        EXPECT_FALSE(a) << "the handle no longer holds the registration";
        local.notify(2);
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(ObserverListTest, MoveAssignmentEndsTheRegistrationHeldBefore) {
    Subscription s = list.add(record("old"));
    // The new function is registered before the assignment drops the old handle, so for a moment
    // the list has both; afterwards the size is 1 again.
    s = list.add(record("new"));
    list.notify(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"new1"}));
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ObserverListTest, SubscriptionEndedDuringDeliveryIsNotCalledAfterwards) {
    // Declared first so that the second observer can capture it, and filled in later so that "c"
    // comes after "b" in the order.
    Subscription third;
    auto a = list.add(record("a"));
    auto b = list.add([&](int) {
        calls.push_back("b");
        third.reset();
    });
    third = list.add(record("c"));
    list.notify(1);
    list.notify(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b", "a2", "b"}));
}

TEST_F(ObserverListTest, ObserverDestroyingItsOwnerFromItsOwnCallbackIsSafe) {
    // The owner holds the subscription; its function destroys the owner, and so the function's
    // own registration, while it runs. AddressSanitizer watches the captured string.
    struct Owner {
        Subscription subscription;
    };
    auto owner = std::make_unique<Owner>();
    std::string tag = "long enough to live on the heap, not in the string itself";
    // The owner is captured by reference, so the reset ends this registration in the middle of its
    // own call. The tag is a copy inside the function and is read after that, so the list has to
    // keep the function alive until it returns.
    owner->subscription = list.add([&owner, this, tag](int) {
        owner.reset();
        calls.push_back(tag);
    });
    auto later = list.add(record("later"));
    list.notify(1);
    list.notify(2);
    EXPECT_EQ(calls, (std::vector<std::string>{tag, "later1", "later2"}));
}

TEST_F(ObserverListTest, AddedDuringDeliveryWaitsForTheNext) {
    Subscription late;
    auto a = list.add([&](int n) {
        calls.push_back("a" + std::to_string(n));
        // Asks the handle whether it already holds a registration, so the second round doesn't add
        // another.
        if (!late) late = list.add(record("late"));
    });
    list.notify(1);
    list.notify(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2", "late2"}));
}

TEST(ObserverListLifetimeTest, TheListMayGoBeforeItsSubscriptions) {
    auto captured = std::make_shared<int>(0);
    // Watches the integer without keeping it alive. Once the test's own pointer is reset, the
    // registered function holds the last reference, so expiry proves that the function was
    // destroyed with the list.
    std::weak_ptr<int> weakCaptured = captured;
    Subscription s;
    {
        ObserverList<> list;
        s = list.add([captured] { ++*captured; });
        captured.reset();
        list.notify();
    }
    EXPECT_TRUE(weakCaptured.expired()) << "the list's functions go with it";
    // The handle doesn't learn that the list is gone and still reports a registration; ending it
    // then must simply do nothing.
    EXPECT_TRUE(s);
    s.reset();  // nothing left to end
}

TEST(ObserverListLifetimeTest, AnObserverMayDestroyTheListDuringDelivery) {
    auto list = std::make_unique<ObserverList<>>();
    int later = 0;
    // Destroys the list while its notify is still on the stack, so notify has to go on without
    // touching the list and must skip the second observer.
    auto a = list->add([&] { list.reset(); });
    auto b = list->add([&] { ++later; });
    list->notify();
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(later, 0) << "the destroyed list's observers are not called";
}

TEST(ObserverListLifetimeTest, AThrowingObserverIsContained) {
    ObserverList<> list;
    int calls = 0;
    // The exception must neither leave notify nor keep the next observer from running.
    auto a = list.add([] { throw std::runtime_error("observer failed"); });
    auto b = list.add([&] { ++calls; });
    list.notify();
    EXPECT_EQ(calls, 1);
}

TEST(ObserverListThreadTest, NotifyOnOneThreadWhileAnotherSubscribesAndEnds) {
    ObserverList<int> list;
    std::atomic<int> calls{0};
    std::atomic<bool> done{false};
    auto steady = list.add([&](int) { ++calls; });
    std::thread churn([&] {
        for (int i = 0; i < 2000; ++i) {
            auto s = list.add([&](int) { ++calls; });
        }
        // Set after the last handle of the loop has ended, so once the main thread sees it no more
        // subscriptions are made.
        done = true;
    });
    int posts = 0;
    while (!done) {
        list.notify(posts++);
    }
    churn.join();
    // The steady observer runs once for each notify, which gives at least as many calls as posts.
    // How many the short-lived ones add depends on timing, so no exact count can be expected.
    EXPECT_GE(calls.load(), posts);
    EXPECT_EQ(list.size(), 1u);
}

}  // namespace
}  // namespace base
