/*
 * Exercises a center that passes named notifications to registered observers on the posting
 * thread, before post returns. Observers may be limited by name and by sender, and are removed by
 * id, by owner, or by owner and name. The fixture's observers append a tag to a shared list, so
 * one comparison checks both who was called and in what order. Several tests change the
 * registrations, or throw, from inside a delivery, to fix what the rest of that delivery does.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/base/NotificationCenter.h"

namespace base {

constexpr const char* kDidChange = "DidChangeNotification";
constexpr const char* kOther = "OtherNotification";

class NotificationCenterTest : public ::testing::Test {
  protected:
    NotificationCenter center;
    std::vector<std::string> calls;
    // Their addresses serve as owners when registering and removing; the values are not used.
    int a = 0, b = 0, c = 0;  // observer identities

    // The tag is copied into the function, which outlives this call, while the fixture is reached
    // through this.
    NotificationCenter::Fn record(std::string tag) {
        return [this, tag](const Notification&) { calls.push_back(tag); };
    }
};

TEST_F(NotificationCenterTest, ObserversRunInRegistrationOrderInsidePost) {
    center.addObserver(&a, kDidChange, record("a"));
    // An observer for every name keeps its place among the named ones: it was registered second
    // and runs second.
    center.addObserver(&b, "", record("any"));  // every name
    center.addObserver(&c, kDidChange, record("c"));
    center.addObserver(&c, kOther, record("other"));
    center.post(kDidChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "any", "c"}));
}

TEST_F(NotificationCenterTest, DeliversNameSenderAndUserInfo) {
    int sender = 0;
    // Copied out of the observer so that the checks can run after post has returned.
    Notification seen;
    center.addObserver(&a, kDidChange, [&](const Notification& n) { seen = n; });
    center.post(kDidChange, &sender, Value::dictionary({{"count", 3}}));
    EXPECT_EQ(seen.name, kDidChange);
    EXPECT_EQ(seen.object, &sender);
    EXPECT_EQ(seen.userInfo["count"].intValue(), 3);
}

TEST_F(NotificationCenterTest, ObserverForOneSenderIgnoresOthers) {
    int s1 = 0, s2 = 0;
    // The sender is compared by address. The post from s2 and the one without a sender reach just
    // the second observer; the post from s1 reaches both.
    center.addObserver(&a, kDidChange, &s1, record("s1 only"));
    center.addObserver(&b, kDidChange, record("any sender"));
    center.post(kDidChange, &s2);
    center.post(kDidChange, &s1);
    center.post(kDidChange);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"any sender", "s1 only", "any sender", "any sender"}));
}

TEST_F(NotificationCenterTest, RemovalByIdOwnerAndOwnerName) {
    struct Case {
        const char* what;
        // Gets the id of the first registration, which just the first case uses; the others remove
        // by owner.
        std::function<void(NotificationCenter&, ObserverId)> remove;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases{
        {"by id",
         [](NotificationCenter& nc, ObserverId id) { nc.removeObserver(id); },
         {"a-other", "b"}},
        {"by owner", [this](NotificationCenter& nc, ObserverId) { nc.removeObserver(&a); }, {"b"}},
        {"by owner and name",
         [this](NotificationCenter& nc, ObserverId) { nc.removeObserver(&a, kDidChange); },
         {"a-other", "b"}},
    };
    for (auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // A center of its own for each case, so that registrations left by one removal don't show
        // up in the next.
        NotificationCenter nc;
        std::vector<std::string> got;
        auto rec = [&got](std::string tag) {
            return [&got, tag](const Notification&) { got.push_back(tag); };
        };
        auto id = nc.addObserver(&a, kDidChange, rec("a"));
        nc.addObserver(&a, kOther, rec("a-other"));
        nc.addObserver(&b, kDidChange, rec("b"));
        tc.remove(nc, id);
        // kOther is posted first, so a surviving "a-other" comes before "b" although both names
        // are delivered separately.
        nc.post(kOther);
        nc.post(kDidChange);
        EXPECT_EQ(got, tc.expected);
    }
}

TEST_F(NotificationCenterTest, ObserverRemovingAnotherDuringDeliveryStopsIt) {
    // Declared ahead because the second observer needs the id of the third, which exists only
    // after the third is registered. The third must be registered after the second, or it would
    // already have run when it is removed.
    ObserverId third{};
    center.addObserver(&a, kDidChange, record("a"));
    center.addObserver(&b, kDidChange, [&](const Notification&) {
        calls.push_back("b");
        center.removeObserver(third);
    });
    third = center.addObserver(&c, kDidChange, record("c"));
    center.post(kDidChange);
    center.post(kDidChange);
    // "c" is missing even from the first post: a removal counts at once for observers not yet
    // reached, not just from the next post.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST_F(NotificationCenterTest, ObserverRemovingItselfDuringDeliveryIsSafe) {
    center.addObserver(&a, kDidChange, [&](const Notification&) {
        calls.push_back("a");
        center.removeObserver(&a);  // destroys this very function's registration
    });
    center.addObserver(&b, kDidChange, record("b"));
    center.post(kDidChange);
    center.post(kDidChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(NotificationCenterTest, ObserverAddedDuringDeliveryWaitsForTheNextPost) {
    center.addObserver(&a, kDidChange, [&](const Notification&) {
        calls.push_back("a");
        // The condition holds during the first post alone. Without it the second post would
        // register "late" again.
        if (calls.size() == 1) center.addObserver(&b, kDidChange, record("late"));
    });
    center.post(kDidChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    center.post(kDidChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "late"}));
}

TEST_F(NotificationCenterTest, PostFromAnotherThreadRunsObserversOnThatThread) {
    std::thread::id ranOn;
    center.addObserver(&a, kDidChange,
                       [&](const Notification&) { ranOn = std::this_thread::get_id(); });
    std::thread::id poster;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        center.post(kDidChange);
    });
    t.join();
    // Both ids are written on the other thread and read after join, so they need no lock.
    EXPECT_EQ(ranOn, poster);
}

TEST_F(NotificationCenterTest, ManyObserversKeepOrderAndAThrowingOneIsContained) {
    for (int i = 0; i < 40; ++i) {
        // The forty registrations share one owner and one name and are all kept, so registering
        // again adds to the earlier ones and doesn't replace them.
        center.addObserver(&a, kDidChange, [this, i](const Notification&) {
            if (i == 5) throw std::runtime_error("observer failed");
            calls.push_back(std::to_string(i));
        });
    }
    center.post(kDidChange);
    ASSERT_EQ(calls.size(), 39u);
    EXPECT_EQ(calls.front(), "0");
    // Observer 5 threw before recording anything, so "6" moves into its place and 39 of the 40
    // remain.
    EXPECT_EQ(calls[5], "6");
    EXPECT_EQ(calls.back(), "39");
}

TEST(NotificationCenterDefaultTest, DefaultCenterIsShared) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace base
