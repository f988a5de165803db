#include "app/core/DXEventTracker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "app/core/AppConfiguration.h"
#include "platform/base/BaseTestSupport.h"
#include "platform/base/Log.h"
#include "platform/svc/RecordingAppsFlyerTracker.h"
#include "platform/svc/RecordingFacebookAppEvents.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/svc/RecordingMobileAppTracker.h"
#include "qv/QVEventsLogger.h"

namespace {

using base::Value;

constexpr const char* kStoreId = "987654321";

// gtest builds a new fixture object for each TEST_F, so the recorders begin empty and a test can
// compare hit counts as absolute numbers.
class EventTracker : public ::testing::Test {
  protected:
    void SetUp() override {
        svc::GoogleAnalytics::setShared(ga_);
        svc::MobileAppTracker::setShared(mat_);
        svc::AppsFlyerTracker::setShared(appsFlyer_);
        svc::FacebookAppEvents::setShared(facebook_);
    }
    // The shared slots outlive the fixture, so they are emptied here; otherwise a later test could
    // still reach this test's recorders.
    void TearDown() override {
        svc::GoogleAnalytics::setShared(nullptr);
        svc::MobileAppTracker::setShared(nullptr);
        svc::AppsFlyerTracker::setShared(nullptr);
        svc::FacebookAppEvents::setShared(nullptr);
    }
    // Passes an empty Value as the launch options. The store id is expected to come back as the
    // appId that AppsFlyer receives.
    static void start() { DXEventTracker::setupWithLaunchOptions(Value(), kStoreId); }

    // The event fields of the last hit: category, action, label (or "-" when absent), value.
    std::vector<std::string> lastEvent() const {
        // The auto local holds its own copy of the list, so the reference to its last element
        // stays valid until the method returns.
        auto hits = ga_->hits();
        // With no hits the result is an empty vector, which cannot equal a five-field expectation,
        // and back() is not called on an empty list.
        if (hits.empty()) return {};
        const auto& hit = hits.back();
        // "-" marks an absent key and so keeps it apart from a key sent with empty text: event 20
        // is expected with category "" but label "-".
        auto field = [&](const char* key) {
            auto found = hit.find(key);
            return found == hit.end() ? std::string("-") : found->second.stringValue();
        };
        // The value is an integer rather than text, so it is looked up apart from the others. The
        // hit type goes in front, giving five entries such as {"event", "workout", "select",
        // "22l", "7"}.
        auto value = hit.find("&ev");
        return {field("&t"), field("&ec"), field("&ea"), field("&el"),
                value == hit.end() ? "-" : std::to_string(value->second.intValue())};
    }

    // Kept under the recording type so that tests can read the calls, while the shared slot refers
    // to the same object.
    std::shared_ptr<svc::RecordingGoogleAnalytics> ga_ =
        std::make_shared<svc::RecordingGoogleAnalytics>();
    std::shared_ptr<svc::RecordingMobileAppTracker> mat_ =
        std::make_shared<svc::RecordingMobileAppTracker>();
    std::shared_ptr<svc::RecordingAppsFlyerTracker> appsFlyer_ =
        std::make_shared<svc::RecordingAppsFlyerTracker>();
    std::shared_ptr<svc::RecordingFacebookAppEvents> facebook_ =
        std::make_shared<svc::RecordingFacebookAppEvents>();
};

}  // namespace

// Leaves out start(), so both a numbered event and a screen name must be dropped without reaching
// these recorders.
TEST_F(EventTracker, NothingIsSentBeforeTheBackEndsStart) {
    DXEventTracker::trackAction(1);
    DXEventTracker::trackScreen("home");
    EXPECT_TRUE(ga_->hits().empty());
    EXPECT_TRUE(mat_->calls().empty());
    EXPECT_TRUE(appsFlyer_->calls().empty());
}

TEST_F(EventTracker, StartHandsTheConfiguredIdentifiersToEachBackEndInOrder) {
    start();
    EXPECT_EQ(ga_->dispatchInterval(), 10);
    EXPECT_FALSE(ga_->logLevel());  // not in debug mode
    EXPECT_TRUE(ga_->trackerFields(AppConfiguration::kDefaultGoogleAnalyticsPropertyId));
    // Stops the test if no initialize call was recorded, because front() on an empty list is
    // undefined.
    ASSERT_FALSE(mat_->calls("initialize").empty());
    EXPECT_EQ(mat_->calls("initialize").front().args,
              Value::dictionary({{"advertiserId", AppConfiguration::kDefaultMATAdvertiserId},
                                 {"conversionKey", "a7f03c9e5b1d84e2c6a0f97b3e5d1c08"}}));
    EXPECT_EQ(mat_->calls("setDebugMode").front().args, Value::dictionary({{"debug", false}}));
    // Comparing the complete list pins the number and order of the calls as well as their
    // arguments: app id, then key, then debug flag. One additional call would fail the test.
    EXPECT_EQ(appsFlyer_->calls(),
              (std::vector<svc::RecordedCall>{
                  {"setAppleAppID", Value::dictionary({{"appId", kStoreId}})},
                  {"setAppsFlyerDevKey", Value::dictionary({{"devKey", "Kp7RnXe3JtLm0YhaUv5Bsz"}})},
                  {"setIsDebug", Value::dictionary({{"debug", false}})}}));
    EXPECT_TRUE(QVEventsLogger::logger()->facebookEventsEnabled());
}

// The variables are set before start(), since the identifiers reach the back ends during the
// start. The last setenv argument, 1, makes the new value replace one that already exists.
TEST_F(EventTracker, EnvironmentOverridesTheIdentifiersAndNoneIsLogged) {
    ::setenv("CORVANA_GA_PROPERTY_ID", "UA-42-7", 1);
    ::setenv("CORVANA_MAT_ADVERTISER_ID", "4242", 1);
    ::setenv("CORVANA_MAT_CONVERSION_KEY", "secret-conversion-key", 1);
    ::setenv("CORVANA_APPSFLYER_DEV_KEY", "secret-dev-key", 1);
    // Capturing begins before start() and at the verbose level, so that messages from the setup
    // and from both tracking calls are covered.
    basetest::LogCapture log(base::log::Level::Verbose);
    start();
    DXEventTracker::trackAction(1);
    DXEventTracker::trackScreen("home");

    EXPECT_TRUE(ga_->trackerFields("UA-42-7"));
    // An override must replace the default property; a second tracker beside the default one would
    // fail here.
    EXPECT_FALSE(ga_->trackerFields(AppConfiguration::kDefaultGoogleAnalyticsPropertyId));
    EXPECT_EQ(
        mat_->calls("initialize").front().args,
        Value::dictionary({{"advertiserId", "4242"}, {"conversionKey", "secret-conversion-key"}}));
    EXPECT_EQ(appsFlyer_->calls("setAppsFlyerDevKey").front().args,
              Value::dictionary({{"devKey", "secret-dev-key"}}));
    for (const char* secret : {"UA-42-7", "secret-conversion-key", "secret-dev-key"}) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(log.contains(secret));
    }

    // An empty variable counts as unset.
    ::setenv("CORVANA_APPSFLYER_DEV_KEY", "", 1);
    // No second start() is made, so the getter itself has to answer from the environment as it is
    // now, not from the value used earlier in this test.
    EXPECT_EQ(AppConfiguration::appsFlyerDevKey(), AppConfiguration::kDefaultAppsFlyerDevKey);
}

TEST_F(EventTracker, EveryNumberedEventReachesAnalyticsWithItsRow) {
    struct Row {
        // Unsigned 32-bit, because the row with 4000000000 lies above the signed maximum of
        // 2147483647.
        std::uint32_t event;
        const char* category;
        const char* action;
        const char* label;  // "-": sent without a label
    };
    // The texts are matched exactly, spelling included, so a change here needs the same change in
    // the tracker's rows. Events 17 to 19 have a category and an action but leave the label to the
    // caller.
    const Row rows[] = {
        {0, "workout", "select", "start"},
        {1, "app started", "app started", "app started"},
        {2, "workouts", "select", "Nevoria apps"},
        {3, "workouts", "select", "comming soon"},
        {4, "exercise", "select", "video"},
        {5, "exercise", "select", "audio"},
        {6, "setting", "select", "language"},
        {7, "setting", "select", "support"},
        {8, "setting", "select", "airplay mirroring"},
        {9, "setting", "select", "push"},
        {10, "menu", "select", "profile"},
        {11, "menu", "select", "home"},
        {12, "menu", "select", "setting"},
        {13, "menu", "select", "rate"},
        {14, "menu", "select", "achievements"},
        {15, "Halvio", "source", "menu"},
        {16, "Halvio", "source", "main"},
        {17, "workouts", "select", "-"},
        {18, "workout", "select", "-"},
        {19, "menu", "cross promo", "-"},
        // Outside the table: an event without category, action and label.
        {20, "", "", "-"},
        {22, "", "", "-"},
        {4000000000u, "", "", "-"},
    };
    start();
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "event " << row.event);
        DXEventTracker::trackAction(row.event);
        // The value is "0" for all rows because this form of trackAction passes no number.
        EXPECT_EQ(lastEvent(),
                  (std::vector<std::string>{"event", row.category, row.action, row.label, "0"}));
    }
    // lastEvent() looks at the newest hit alone, so this count is what would reveal an event sent
    // twice or a hit left out.
    EXPECT_EQ(ga_->hits().size(), std::size(rows));
    // Covers events 0 to 19; the three numbers outside the table must not add entries when they
    // are tracked.
    EXPECT_EQ(DXEventTracker::eventParams().size(), 20u);
}

// A missing number is sent as 0. A caller's label fills the gap in event 17 and takes the place of
// "start" in event 0.
TEST_F(EventTracker, CallerLabelAndNumberReplaceTheRowLabelAndValue) {
    start();
    DXEventTracker::trackAction(17, "3", std::nullopt);
    EXPECT_EQ(lastEvent(), (std::vector<std::string>{"event", "workouts", "select", "3", "0"}));
    DXEventTracker::trackAction(0, "custom", std::nullopt);
    EXPECT_EQ(lastEvent(), (std::vector<std::string>{"event", "workout", "select", "custom", "0"}));
    DXEventTracker::trackAction(18, "22l", 7.9);  // the number's integer part
    EXPECT_EQ(lastEvent(), (std::vector<std::string>{"event", "workout", "select", "22l", "7"}));
    // The sign survives the conversion to an integer, so -2.0 arrives as "-2".
    DXEventTracker::trackAction(19, "other app", -2.0);
    EXPECT_EQ(lastEvent(),
              (std::vector<std::string>{"event", "menu", "cross promo", "other app", "-2"}));
}

TEST_F(EventTracker, ScreenNamesBecomeScreenViews) {
    start();
    DXEventTracker::trackScreen("exercise");
    auto hits = ga_->hits();
    // An assertion rather than an expectation, since hits[0] is read next.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].at("&t"), Value("screenview"));
    EXPECT_EQ(hits[0].at("&cd"), Value("exercise"));
    // The screen name does not stick to later events.
    DXEventTracker::trackAction(1);
    // The name must travel with its own hit and not be stored on the tracker, where the following
    // event would inherit it.
    EXPECT_FALSE(ga_->hits().back().count("&cd"));
}
