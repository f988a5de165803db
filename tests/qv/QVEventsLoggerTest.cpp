/*
 * Checks which calls QVEventsLogger makes to Google Analytics, Mobile App Tracking, AppsFlyer and
 * Facebook, and with which arguments. SetUp installs a recording object as the shared instance of
 * each library; a test starts back ends on a logger, logs through it and compares the records with
 * exact lists, so order and absence count too. The first three stay silent until started with the
 * identifiers they need, while Facebook events hang on a flag of the logger. Google Analytics hits
 * also carry a time slot computed from the clock, which tests set by hand.
 */
#include "qv/QVEventsLogger.h"

#include <gtest/gtest.h>

#include "platform/base/Calendar.h"
#include "platform/svc/AdvertisingIdentifier.h"
#include "platform/svc/RecordingAppsFlyerTracker.h"
#include "platform/svc/RecordingFacebookAppEvents.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/svc/RecordingMobileAppTracker.h"
#include "qv/QvTestSupport.h"

namespace {

using base::Value;
using svc::RecordedCall;

// The recorders are members, and GoogleTest builds a new fixture for each test, so no calls carry
// over from one test to the next. The libraries' shared instances point at these same objects,
// which is how a test sees what the logger sent.
class QVEventsLoggerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qvtest::useTestEnvironment();
        svc::GoogleAnalytics::setShared(ga_);
        svc::MobileAppTracker::setShared(mat_);
        svc::AppsFlyerTracker::setShared(appsFlyer_);
        svc::FacebookAppEvents::setShared(facebook_);
        // Locations are dropped while this is off, so a test that expects one must switch it on
        // first.
        svc::LocationServices::setLocationServicesEnabled(false);
        svc::AdvertisingIdentifier::reset();
    }

    // Sets the wall clock to a time of day on the test's date (UTC).
    static void setTimeOfDay(int hour, int minute) {
        // Only the time fields are replaced; the day stays that of the test clock, which the time
        // zone test relies on for its January offset.
        base::DateComponents c = base::Calendar().components(qvtest::now());
        c.hour = hour;
        c.minute = minute;
        // Seconds must not move the slot: 0:04:30 is 270 seconds into the day and still belongs to
        // slot 0.
        c.second = 30;
        qvtest::manualClock()->set(base::Calendar().date(c));
    }

    // Starts the three back ends without debug and then forgets the calls made by starting, so a
    // test's expected list holds only what logging caused. Tests of the start calls themselves
    // must not use it.
    void startAll(QVEventsLogger& logger) {
        logger.startGA("UA-100-1", 10, false);
        logger.startMAT("12345", "0123456789abcdef0123456789abcdef", false);
        logger.startAppsFlyerWithAppleAppId("987654321", "AbCdEfGhIjKlMnOpQrStUv", false);
        ga_->clearCalls();
        mat_->clearCalls();
        appsFlyer_->clearCalls();
    }

    // Calls the logging methods one after another with usable values, so that silence afterwards
    // can only come from the back ends being off. A new logging method should be added here, or
    // the tests for silent back ends won't cover it.
    void logEverything(QVEventsLogger& logger) {
        logger.logPageview("Home");
        logger.logEvent("Home", "workout", "start", "7min", 3);
        logger.logAction("share", "Result");
        logger.logGender(1);
        logger.logAge(30);
        logger.logUserId("u1");
        logger.logUserIdWithEmail("a@b.cd");
        logger.logUserEmail("a@b.cd");
        logger.logUsername("Ann");
        logger.logUserFacebookId("fb1");
        logger.logLocation(svc::Location{1, 2, 3});
        logger.logDidBecomeActive();
        logger.logDeviceLoginWithDeviceId("d1");
        logger.logUserLoginWithId("u1");
        logger.logUserRegistrationWithId("u1", "email");
        logger.applicationOpenURL("corvana://open", "com.example.mail");
    }

    std::shared_ptr<svc::RecordingGoogleAnalytics> ga_ =
        std::make_shared<svc::RecordingGoogleAnalytics>();
    std::shared_ptr<svc::RecordingMobileAppTracker> mat_ =
        std::make_shared<svc::RecordingMobileAppTracker>();
    std::shared_ptr<svc::RecordingAppsFlyerTracker> appsFlyer_ =
        std::make_shared<svc::RecordingAppsFlyerTracker>();
    std::shared_ptr<svc::RecordingFacebookAppEvents> facebook_ =
        std::make_shared<svc::RecordingFacebookAppEvents>();
};

TEST_F(QVEventsLoggerTest, NothingReachesABackEndBeforeItsStart) {
    QVEventsLogger logger;
    // With location services off, logLocation would be silent for another reason, and the check
    // below would prove nothing about the missing start.
    svc::LocationServices::setLocationServicesEnabled(true);
    logEverything(logger);
    EXPECT_TRUE(ga_->calls().empty());
    EXPECT_TRUE(ga_->hits().empty());
    EXPECT_TRUE(mat_->calls().empty());
    EXPECT_TRUE(appsFlyer_->calls().empty());
    EXPECT_TRUE(facebook_->calls().empty());  // Facebook events are off until switched on
    EXPECT_FALSE(logger.isGAEnabled());
    EXPECT_FALSE(logger.isMATEnabled());
    EXPECT_FALSE(logger.isAppsFlyerEnabled());
}

TEST_F(QVEventsLoggerTest, StartsHandTheIdentifiersToTheLibraries) {
    // Set before startMAT, which hands the identifier and its tracking flag over as part of
    // starting.
    svc::AdvertisingIdentifier::set("AD-ID", true);
    QVEventsLogger logger;
    logger.startGA("UA-100-1", 10, false);
    // The debug flag given here is true and comes out as true in both setDebugMode and
    // setAllowDuplicateRequests.
    logger.startMAT("12345", "0123456789abcdef0123456789abcdef", true);
    logger.startAppsFlyerWithAppleAppId("987654321", "AbCdEfGhIjKlMnOpQrStUv", false);

    EXPECT_EQ(ga_->dispatchInterval(), 10);
    // Without debug no log level is set at all, so the recorder's value is still empty.
    EXPECT_FALSE(ga_->logLevel());
    EXPECT_EQ(ga_->callNames(),
              (std::vector<std::string>{"setDispatchInterval", "trackerWithTrackingId",
                                        "setAllowIDFACollection"}));
    EXPECT_EQ(mat_->calls(),
              (std::vector<RecordedCall>{
                  {"initialize",
                   Value::dictionary({{"advertiserId", "12345"},
                                      {"conversionKey", "0123456789abcdef0123456789abcdef"}})},
                  {"setAppleAdvertisingIdentifier",
                   Value::dictionary({{"identifier", "AD-ID"}, {"trackingEnabled", true}})},
                  {"setDebugMode", Value::dictionary({{"debug", true}})},
                  {"setAllowDuplicateRequests", Value::dictionary({{"allow", true}})}}));
    EXPECT_EQ(appsFlyer_->callNames(),
              (std::vector<std::string>{"setAppleAppID", "setAppsFlyerDevKey", "setIsDebug"}));
    svc::AdvertisingIdentifier::reset();
}

TEST_F(QVEventsLoggerTest, DebugStartDispatchesEverySecondAndLogsVerbosely) {
    QVEventsLogger logger;
    // Debug overrides the interval passed in: 60 is asked for and 1 is set.
    logger.startGA("UA-100-1", 60, true);
    EXPECT_EQ(ga_->dispatchInterval(), 1.0);
    EXPECT_EQ(ga_->logLevel(), svc::GoogleAnalytics::kLogLevelVerbose);
}

TEST_F(QVEventsLoggerTest, HalfConfiguredBackEndsStayOff) {
    QVEventsLogger logger;
    // One missing identifier is enough to keep a back end off, whichever of the two it is: the
    // Mobile App Tracking start lacks its second value, the AppsFlyer start its first.
    logger.startGA(std::nullopt, 10);
    logger.startMAT("12345", std::nullopt, false);
    logger.startAppsFlyerWithAppleAppId(std::nullopt, "key", false);
    EXPECT_EQ(logger.matId(), "12345");  // stored all the same
    EXPECT_FALSE(logger.isGAEnabled());
    EXPECT_FALSE(logger.isMATEnabled());
    EXPECT_FALSE(logger.isAppsFlyerEnabled());
    logEverything(logger);
    EXPECT_TRUE(ga_->calls().empty());
    EXPECT_TRUE(mat_->calls().empty());
    EXPECT_TRUE(appsFlyer_->calls().empty());
}

TEST_F(QVEventsLoggerTest, GoogleAnalyticsHitsArriveInOrderWithTheTimeSlot) {
    // 10:07 is 607 minutes after midnight, and 607 / 5 rounds down to 121.
    setTimeOfDay(10, 7);  // slot 121
    QVEventsLogger logger;
    startAll(logger);
    logger.logPageview("Home");
    // An empty page name sends no hit, so the six calls here give five hits.
    logger.logPageview("");  // nothing
    // A missing screen name or label leaves its field out of the hit, but a value of 0 is still
    // sent as "&ev".
    logger.logEvent(std::nullopt, "workout", "start", std::nullopt, 0);
    logger.logEvent("Player", "workout", "finish", "7min", 420);
    // logAction sends an event of the category "action": the first argument becomes the event's
    // action and the second the screen name. The label is sent as an empty string, unlike in
    // logEvent, where a missing label has no field.
    logger.logAction("share", "Result");
    logger.logAction("like", std::nullopt);

    std::vector<Value> hits;
    // Wrapping a hit in a Value lets whole dictionaries be compared, so an unexpected field fails
    // the test just as a missing one does.
    for (const auto& hit : ga_->hits()) hits.push_back(Value(hit));
    std::vector<Value> expected = {
        Value::dictionary(
            {{"&t", "screenview"}, {"&cd", "Home"}, {"&cd1", "121"}, {"&tid", "UA-100-1"}}),
        Value::dictionary({{"&t", "event"},
                           {"&ec", "workout"},
                           {"&ea", "start"},
                           {"&ev", 0},
                           {"&cd1", "121"},
                           {"&tid", "UA-100-1"}}),
        Value::dictionary({{"&t", "event"},
                           {"&ec", "workout"},
                           {"&ea", "finish"},
                           {"&el", "7min"},
                           {"&ev", 420},
                           {"&cd", "Player"},
                           {"&cd1", "121"},
                           {"&tid", "UA-100-1"}}),
        Value::dictionary({{"&t", "event"},
                           {"&ec", "action"},
                           {"&ea", "share"},
                           {"&el", ""},
                           {"&cd", "Result"},
                           {"&cd1", "121"},
                           {"&tid", "UA-100-1"}}),
        Value::dictionary({{"&t", "event"},
                           {"&ec", "action"},
                           {"&ea", "like"},
                           {"&el", ""},
                           {"&cd1", "121"},
                           {"&tid", "UA-100-1"}}),
    };
    EXPECT_EQ(hits, expected);
    // The screen name is cleared after each hit; the time slot stays on the tracker.
    EXPECT_EQ(Value(*ga_->trackerFields("UA-100-1")), Value::dictionary({{"&cd1", "121"}}));
}

TEST_F(QVEventsLoggerTest, EventWithoutScreenNameLeavesTheTrackersScreenAlone) {
    QVEventsLogger logger;
    startAll(logger);
    // Sets a screen name on the tracker behind the logger's back. An event without a screen name
    // must neither replace nor clear it, and the hit carries it along; only an event that sets a
    // screen name itself cleans up afterwards.
    ga_->defaultTracker()->set("&cd", "Set elsewhere");
    logger.logEvent(std::nullopt, "c", "a", "l", 1);
    EXPECT_EQ((*ga_->trackerFields("UA-100-1"))["&cd"], Value("Set elsewhere"));
    EXPECT_EQ(ga_->hits().back()["&cd"], Value("Set elsewhere"));
}

TEST_F(QVEventsLoggerTest, EveryInstanceSendsToTheDefaultTracker) {
    QVEventsLogger app;
    app.startGA("UA-100-1", 10);
    QVEventsLogger social;
    // The second logger starts with an identifier of its own, yet its page view goes out under
    // "UA-100-1": hits go to the library's default tracker, which the first start set up. The
    // dispatch interval belongs to the whole library, so the later start replaces 10 with 60.
    social.startGAN("UA-200-2", 60);
    social.logPageview("Feed");
    EXPECT_EQ(ga_->dispatchInterval(), 60);  // the last start wins
    ASSERT_EQ(ga_->hits().size(), 1u);
    EXPECT_EQ(ga_->hits()[0]["&tid"], Value("UA-100-1"));
}

TEST_F(QVEventsLoggerTest, TimeSlotIsFiveMinutesSinceMidnight) {
    struct Case {
        int hour, minute;
        const char* slot;
    };
    // A slot is the number of minutes since midnight divided by 5, rounded down. 23:59 is minute
    // 1439 and gives 287, the highest slot; 0:04 and 0:05 lie on either side of the first
    // boundary; 12:00 is minute 720 and gives 144.
    for (auto c : {Case{23, 59, "287"}, Case{0, 4, "0"}, Case{0, 5, "1"}, Case{12, 0, "144"}}) {
        SCOPED_TRACE(::testing::Message() << c.hour << ":" << c.minute);
        setTimeOfDay(c.hour, c.minute);
        EXPECT_EQ(QVEventsLogger::dayTimeIndex(), c.slot);
    }
}

TEST_F(QVEventsLoggerTest, TimeSlotFollowsTheDeviceTimeZone) {
    // The clock is set first, as 23:00 UTC, and the device's zone changes after that. Counted in
    // UTC the slot would be 276 (1380 / 5); one hour ahead it is already midnight, so the slot is
    // 0.
    setTimeOfDay(23, 0);
    base::TimeZone::setDefault(base::TimeZone::named("Europe/Berlin"));  // 00:00 there in January
    EXPECT_EQ(QVEventsLogger::dayTimeIndex(), "0");
}

TEST_F(QVEventsLoggerTest, GenderMapsOnlyMaleAndFemale) {
    QVEventsLogger logger;
    startAll(logger);
    // 0 and 1 are passed on unchanged. 2 and 3 make no call at all, so the expected list has two
    // entries for four calls.
    for (int gender : {0, 1, 2, 3}) logger.logGender(gender);
    EXPECT_EQ(mat_->calls(),
              (std::vector<RecordedCall>{{"setGender", Value::dictionary({{"gender", 0}})},
                                         {"setGender", Value::dictionary({{"gender", 1}})}}));
}

TEST_F(QVEventsLoggerTest, UserAttributesReachMobileAppTrackingAndAppsFlyer) {
    QVEventsLogger logger;
    startAll(logger);
    // The user ID made from an address is its MD5 in upper-case hex, not the address itself. Both
    // Mobile App Tracking and AppsFlyer get that same ID.
    logger.logUserIdWithEmail("user@example.com");
    // A missing ID or address is dropped and doesn't clear what was set before.
    logger.logUserId(std::nullopt);
    logger.logUserEmail(std::nullopt);
    logger.logUserEmail("user@example.com");
    logger.logLocation(svc::Location{52.5, 13.4, 34});  // location services off: nothing
    // Of the three logLocation calls only the last has both a location and services switched on,
    // so exactly one setLocation is expected.
    svc::LocationServices::setLocationServicesEnabled(true);
    logger.logLocation(std::nullopt);
    logger.logLocation(svc::Location{52.5, 13.4, 34});
    logger.logDidBecomeActive();
    logger.applicationOpenURL("corvana://x", "com.example.mail");

    const char* hashed = "B58996C504C5638798EB6B511E6F49AF";  // MD5 of the address
    EXPECT_EQ(
        mat_->calls(),
        (std::vector<RecordedCall>{
            {"setUserId", Value::dictionary({{"userId", hashed}})},
            {"setUserEmail", Value::dictionary({{"email", "user@example.com"}})},
            {"setLocation",
             Value::dictionary({{"latitude", 52.5}, {"longitude", 13.4}, {"altitude", 34.0}})},
            {"measureSession", Value()},
            {"applicationDidOpenURL",
             Value::dictionary(
                 {{"url", "corvana://x"}, {"sourceApplication", "com.example.mail"}})}}));
    // AppsFlyer gets only the user ID and the launch; the e-mail address, the location and the
    // opened URL go to Mobile App Tracking alone.
    EXPECT_EQ(
        appsFlyer_->calls(),
        (std::vector<RecordedCall>{{"setCustomerUserID", Value::dictionary({{"userId", hashed}})},
                                   {"trackAppLaunch", Value()}}));
}

TEST_F(QVEventsLoggerTest, AccountEventsCarryTheirItems) {
    QVEventsLogger logger;
    logger.setFacebookEventsEnabled(true);
    startAll(logger);
    // Builds the event item as it is expected on the wire: the ID goes into the first attribute,
    // and the other four are present as empty strings, not left out.
    auto item = [](const char* name, const char* id) {
        return Value::dictionary({{"item", name},
                                  {"attribute1", id},
                                  {"attribute2", ""},
                                  {"attribute3", ""},
                                  {"attribute4", ""},
                                  {"attribute5", ""}});
    };
    auto action = [](const char* event, Value items) {
        return RecordedCall{"measureAction",
                            Value::dictionary({{"event", event}, {"items", items}})};
    };

    // A device login without an ID still counts as an event. It carries an empty item list, sets
    // no event attribute beforehand, and reaches AppsFlyer with an empty value.
    logger.logDeviceLoginWithDeviceId(std::nullopt);
    logger.logDeviceLoginWithDeviceId("dev-1");
    // For a user event the order of calls matters: first the user ID, then the event attribute,
    // then the action itself, so that both are in place when the action is measured.
    logger.logUserLoginWithId("user-7");
    logger.logUserRegistrationWithId("user-7", "facebook");
    // A missing registration method affects Facebook only; the other two back ends get the event
    // as usual.
    logger.logUserRegistrationWithId("user-8", std::nullopt);

    EXPECT_EQ(mat_->calls(),
              (std::vector<RecordedCall>{
                  action("device_login", Value::array()),
                  {"setEventAttribute1", Value::dictionary({{"value", "dev-1"}})},
                  action("device_login", Value::array({item("device_id", "dev-1")})),
                  {"setUserId", Value::dictionary({{"userId", "user-7"}})},
                  {"setEventAttribute1", Value::dictionary({{"value", "user-7"}})},
                  action("login", Value::array({item("user_id", "user-7")})),
                  {"setUserId", Value::dictionary({{"userId", "user-7"}})},
                  {"setEventAttribute1", Value::dictionary({{"value", "user-7"}})},
                  action("registration", Value::array({item("user_id", "user-7")})),
                  {"setUserId", Value::dictionary({{"userId", "user-8"}})},
                  {"setEventAttribute1", Value::dictionary({{"value", "user-8"}})},
                  action("registration", Value::array({item("user_id", "user-8")}))}));
    auto track = [](const char* event, const char* value) {
        return RecordedCall{"trackEvent", Value::dictionary({{"event", event}, {"value", value}})};
    };
    EXPECT_EQ(appsFlyer_->calls(),
              (std::vector<RecordedCall>{track("device_login", ""), track("device_login", "dev-1"),
                                         track("login", "user-7"), track("registration", "user-7"),
                                         track("registration", "user-8")}));
    // Only the registration with a method reaches Facebook.
    EXPECT_EQ(
        facebook_->calls(),
        (std::vector<RecordedCall>{
            {"logEvent",
             Value::dictionary(
                 {{"event", "fb_mobile_complete_registration"},
                  {"parameters", Value::dictionary({{"fb_registration_method", "facebook"}})}})}}));
}

TEST_F(QVEventsLoggerTest, SharedLoggerStartsWithFacebookEventsOff) {
    auto logger = QVEventsLogger::logger();
    // Both calls must give the same instance. Its Facebook flag is therefore shared as well, and a
    // test that switched it on here would have to switch it off again.
    EXPECT_EQ(logger, QVEventsLogger::logger());
    EXPECT_FALSE(logger->facebookEventsEnabled());
    logger->logUserRegistrationWithId("u", "email");
    EXPECT_TRUE(facebook_->calls().empty());
}

}  // namespace
