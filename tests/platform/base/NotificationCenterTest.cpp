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

    NotificationCenter::Fn record(std::string tag) {
        return [this, tag](const Notification&) { calls.push_back(tag); };
    }
};

TEST_F(NotificationCenterTest, ObserversRunInRegistrationOrderInsidePost) {
    auto a = center.addObserver(kDidChange, record("a"));
    auto any = center.addObserver("", record("any"));  // every name
    auto c = center.addObserver(kDidChange, record("c"));
    auto other = center.addObserver(kOther, record("other"));
    center.post(kDidChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "any", "c"}));
}

TEST_F(NotificationCenterTest, DeliversNameSenderAndUserInfo) {
    int sender = 0;
    Notification seen;
    auto a = center.addObserver(kDidChange, [&](const Notification& n) { seen = n; });
    center.post(kDidChange, &sender, Value::dictionary({{"count", 3}}));
    EXPECT_EQ(seen.name, kDidChange);
    EXPECT_EQ(seen.object, &sender);
    EXPECT_EQ(seen.userInfo["count"].intValue(), 3);
}

TEST_F(NotificationCenterTest, ObserverForOneSenderIgnoresOthers) {
    int s1 = 0, s2 = 0;
    auto a = center.addObserver(kDidChange, &s1, record("s1 only"));
    auto b = center.addObserver(kDidChange, record("any sender"));
    center.post(kDidChange, &s2);
    center.post(kDidChange, &s1);
    center.post(kDidChange);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"any sender", "s1 only", "any sender", "any sender"}));
}

TEST_F(NotificationCenterTest, RegistrationEndsWithItsSubscription) {
    std::vector<Subscription> subscriptions;
    subscriptions.push_back(center.addObserver(kDidChange, record("a")));
    subscriptions.push_back(center.addObserver(kOther, record("a-other")));
    subscriptions.push_back(center.addObserver(kDidChange, record("b")));
    subscriptions.erase(subscriptions.begin());
    center.post(kOther);
    center.post(kDidChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a-other", "b"}));
}

TEST_F(NotificationCenterTest, ObserverEndingAnotherDuringDeliveryStopsIt) {
    Subscription third;
    auto a = center.addObserver(kDidChange, record("a"));
    auto b = center.addObserver(kDidChange, [&](const Notification&) {
        calls.push_back("b");
        third.reset();
    });
    third = center.addObserver(kDidChange, record("c"));
    center.post(kDidChange);
    center.post(kDidChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST_F(NotificationCenterTest, ObserverEndingItselfDuringDeliveryIsSafe) {
    Subscription a;
    a = center.addObserver(kDidChange, [&](const Notification&) {
        calls.push_back("a");
        a.reset();  // destroys this very function's registration
    });
    auto b = center.addObserver(kDidChange, record("b"));
    center.post(kDidChange);
    center.post(kDidChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(NotificationCenterTest, ObserverAddedDuringDeliveryWaitsForTheNextPost) {
    Subscription late;
    auto a = center.addObserver(kDidChange, [&](const Notification&) {
        calls.push_back("a");
        if (calls.size() == 1) late = center.addObserver(kDidChange, record("late"));
    });
    center.post(kDidChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    center.post(kDidChange);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "late"}));
}

TEST_F(NotificationCenterTest, SubscriptionMayOutliveTheCenter) {
    Subscription s;
    {
        NotificationCenter local;
        s = local.addObserver(kDidChange, record("a"));
        local.post(kDidChange);
    }
    s.reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

TEST_F(NotificationCenterTest, PostFromAnotherThreadRunsObserversOnThatThread) {
    std::thread::id ranOn;
    auto a = center.addObserver(kDidChange,
                                [&](const Notification&) { ranOn = std::this_thread::get_id(); });
    std::thread::id poster;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        center.post(kDidChange);
    });
    t.join();
    EXPECT_EQ(ranOn, poster);
}

TEST_F(NotificationCenterTest, ManyObserversKeepOrderAndAThrowingOneIsContained) {
    std::vector<Subscription> subscriptions;
    for (int i = 0; i < 40; ++i) {
        subscriptions.push_back(center.addObserver(kDidChange, [this, i](const Notification&) {
            if (i == 5) throw std::runtime_error("observer failed");
            calls.push_back(std::to_string(i));
        }));
    }
    center.post(kDidChange);
    ASSERT_EQ(calls.size(), 39u);
    EXPECT_EQ(calls.front(), "0");
    EXPECT_EQ(calls[5], "6");
    EXPECT_EQ(calls.back(), "39");
}

TEST(NotificationCenterDefaultTest, DefaultCenterIsShared) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace base
