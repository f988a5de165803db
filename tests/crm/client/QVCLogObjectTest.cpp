/*
 * Compares the log form of users, platforms, settings and requests with exact JSON text, and
 * checks that the email, push token and tracking token stay out of it. The fixture pins the device
 * identifiers and the locale, because records read these process-wide values when they describe
 * themselves. Small builders supply filled records, and their expected texts are shared by the
 * requests that embed them. The later tests cover neighbouring forms of the same data: the
 * one-line text of an attribute, the JSON of a setting, and the archive and wire message of a
 * traffic source.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "crm/client/QVCBaseSetting.h"
#include "crm/client/QVCGetUserOffersRequest.h"
#include "crm/client/QVCLoginRequest.h"
#include "crm/client/QVCSetting.h"
#include "crm/client/QVCSignUpRequest.h"
#include "crm/client/QVCTrackEventRequest.h"
#include "crm/client/QVCUpdateProfileRequest.h"
#include "crm/client/QVCUser.h"
#include "crm/client/QVCUserAttributeOperation.h"
#include "crm/wire/proto/CRM_core.pb.h"
#include "platform/base/Json.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Locale.h"
#include "platform/svc/AdvertisingIdentifier.h"
#include "platform/svc/DeviceIdentifiers.h"

namespace logobject_test {

// These three values are used twice, to fill the records and as the search terms that must not
// occur in any log text.
constexpr const char* kEmail = "anna@example.org";
constexpr const char* kPushToken = "push-0f3a";
constexpr const char* kTrackToken = "track-77b1";

class QVCLogObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The first two identifiers appear in the expected device text, the third does not.
        svc::DeviceIdentifiers::set("IFV-1", "SHARED-1", "iPhone6,2");
        svc::AdvertisingIdentifier::set("IFA-1", false);
        // Supplies the "RU" that expected user texts show as country; no test sets a country on
        // the user itself.
        base::Locale::setCurrent(base::Locale("ru_RU"));
    }
    // Identifiers and locale are global to the process, so they are cleared to keep later tests
    // independent of this fixture.
    void TearDown() override {
        base::Locale::setCurrent(std::nullopt);
        svc::DeviceIdentifiers::reset();
        svc::AdvertisingIdentifier::reset();
    }
};

// The nick is left out on purpose: the log shows it as an empty string, while other unset fields,
// such as the email of a new user, have no key.
QVCUser fullUser() {
    QVCUser user;
    user.firstname = "Anna";
    user.email = kEmail;
    user.birthday = 86400.0;
    user.language = "ru";
    return user;
}

QVCPlatform placedPlatform() {
    QVCPlatform platform;
    platform.setPushToken(kPushToken);
    // Both coordinates are exact binary fractions, so they print as written, without rounding
    // digits that would upset the text comparison.
    platform.setLocation(QVCLocation{52.5, -13.25});
    return platform;
}

// Sets the name and leaves the value to the caller, so each case states only which value fields
// are present.
QVCUserAttribute attribute(std::function<void(QVCUserAttribute&)> fill) {
    QVCUserAttribute a;
    a.name = "runs";
    fill(a);
    return a;
}

// Keys stand in alphabetical order, and since whole texts are compared, a new field has to be
// inserted at its sorted place. A set push token keeps its key with a placeholder, so the log
// still tells that there was one; a bare platform lacks the key.
const char* const kPlatformLog =
    R"({"device":{"ifv":"IFV-1","open_udid":"SHARED-1"},"location":{"lat":52.5,"lon":-13.25},)"
    R"("push_token":"<redacted>"})";
const char* const kUserLog =
    R"({"birthday":86400.0,"country":"RU","email":"<redacted>","firstname":"Anna",)"
    R"("language":"ru","nick":""})";

// Unset fields are mostly left out rather than shown as null, so each expected text doubles as a
// list of what was filled in. A request with nothing to show differs by class: an empty profile
// update gives "{}", the base request gives "null".
TEST_F(QVCLogObjectTest, RecordsAndRequestsDescribeThemselvesWithoutSecrets) {
    struct Case {
        const char* name;
        std::function<base::Value()> log;
        std::string expected;
    };
    const Case cases[] = {
        {"device without advertising id", [] { return base::Value(QVCDevice().logObject()); },
         R"({"ifv":"IFV-1","open_udid":"SHARED-1"})"},
        {"platform", [] { return base::Value(placedPlatform().logObject()); }, kPlatformLog},
        {"bare platform", [] { return base::Value(QVCPlatform().logObject()); },
         R"({"device":{"ifv":"IFV-1","open_udid":"SHARED-1"}})"},
        {"user", [] { return base::Value(fullUser().logObject()); }, kUserLog},
        {"new user", [] { return base::Value(QVCUser().logObject()); },
         R"({"country":"RU","nick":""})"},
        {"traffic source",
         [] {
             QVCTrafficSource source;
             source.campaignId = "c1";
             source.publisherId = "p1";
             return base::Value(source.logObject());
         },
         R"({"campaign_id":"c1","publisher_id":"p1"})"},
        {"sign-up",
         [] {
             auto r = RXRequest::request<QVCSignUpRequest>();
             r->appId = "app";
             r->login = "dev-1";
             r->loginMode = "device";
             // Shown as "upgrade":true. The next case leaves the flag alone and expects no key,
             // not a false.
             r->shouldUpgrade = true;
             r->installTime = 2.5;
             r->user = fullUser();
             r->platform = placedPlatform();
             return r->logObject();
         },
         std::string(
             R"({"app_id":"app","install_time":2.5,"login":"dev-1","login_mode":"device",)") +
             R"("platform":)" + kPlatformLog + R"(,"upgrade":true,"user":)" + kUserLog + "}"},
        {"sign-up without upgrade",
         [] {
             auto r = RXRequest::request<QVCSignUpRequest>();
             r->customerId = "cust-1";
             return r->logObject();
         },
         R"({"customer_id":"cust-1"})"},
        {"login",
         [] {
             auto r = RXRequest::request<QVCLoginRequest>();
             r->appId = "app";
             r->login = "42";
             r->loginMode = "user";
             r->platform = placedPlatform();
             return r->logObject();
         },
         std::string(R"({"app_id":"app","login":"42","login_mode":"user","platform":)") +
             kPlatformLog + "}"},
        {"profile update",
         [] {
             auto r = RXRequest::request<QVCUpdateProfileRequest>();
             r->user = fullUser();
             // The third operation is default-made: it still describes itself, as a set without an
             // attribute, "set: (null)". The expected text uses the delimiter j because the )"
             // after null would end an ordinary raw string.
             r->operations = {
                 *QVCUserAttributeOperation::setOperationWithNameStringValue("lang", "ru"),
                 *QVCUserAttributeOperation::addOperationWithName("runs", 1),
                 QVCUserAttributeOperation{},
             };
             return r->logObject();
         },
         std::string(R"({"operations":["set: string 'lang' 'ru'","add: long 'runs' '1'",)") +
             R"j("set: (null)"],"user":)j" + kUserLog + "}"},
        {"profile update, nothing",
         [] { return RXRequest::request<QVCUpdateProfileRequest>()->logObject(); }, "{}"},
        {"settings request",
         [] {
             auto r = RXRequest::request<QVCGetUserOffersRequest>();
             // A pair without a value stays in the list and shows (null). The types set below are
             // not part of the log form.
             r->params = {QVCKeyValue{"lang", "ru"}, QVCKeyValue{"idiom", std::nullopt}};
             r->types = {"apps"};
             return r->logObject();
         },
         R"j({"params":["'lang' = 'ru'","'idiom' = '(null)'"]})j"},
        {"tracked event",
         [] {
             auto r = RXRequest::request<QVCTrackEventRequest>();
             r->setEventId(7);
             r->setTimestamp(1700000000.5);
             r->setSettingId("s-1");
             r->setToken(kTrackToken);
             // Parameters are written as name and value in quotes whatever the value's type, so
             // the number 3 appears as '3'.
             r->setParams({QVCTrackParam{"title", base::Value("Home")},
                           QVCTrackParam{"count", base::Value(3)}});
             return r->logObject();
         },
         R"({"eventId":7,"params":["'title' = 'Home'","'count' = '3'"],"setting_id":"s-1",)"
         R"("timestamp":1700000000.5,"token":"<redacted>"})"},
        {"bulk events",
         [] {
             // The inner event has no timestamp set and still shows 0.0, so this field is always
             // written, unlike the optional ones.
             auto one = RXRequest::request<QVCTrackEventRequest>();
             one->setEventId(1);
             auto bulk = RXRequest::request<QVCTrackEventsBulkRequest>();
             bulk->setTimestamp(10.5);
             bulk->setEvents({one});
             return bulk->logObject();
         },
         R"({"events":[{"eventId":1,"timestamp":0.0}],"timestamp":10.5})"},
        {"empty bulk",
         [] {
             // Without events the key is dropped entirely instead of showing an empty list.
             auto bulk = RXRequest::request<QVCTrackEventsBulkRequest>();
             bulk->setTimestamp(10.5);
             return bulk->logObject();
         },
         R"({"timestamp":10.5})"},
        {"ping shows nothing", [] { return RXRequest::request<QVCRequest>()->logObject(); },
         "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = base::toJson(c.log());
        EXPECT_EQ(shown, c.expected);
        // Looks redundant beside the exact comparison, but it still guards the secrets if someone
        // updates an expected text by copying new output into it.
        for (const char* secret : {kEmail, kPushToken, kTrackToken}) {
            EXPECT_EQ(shown.find(secret), std::string::npos) << secret;
        }
    }
}

// When several values are set, one is shown: the text wins over a number, and so does the date.
// The date is printed in UTC: 1700000000 is 19675 days and 80000 seconds, hence 22:13:20 on
// 2023-11-14. Both a name and a value are needed, otherwise there is no text at all.
TEST_F(QVCLogObjectTest, AttributeTextsTakeTheFirstPresentValue) {
    struct Case {
        const char* name;
        QVCUserAttribute attribute;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"text first", attribute([](auto& a) {
             a.stringValue = "x";
             a.longValue = 3;
         }),
         "string 'runs' 'x'"},
        {"date before numbers", attribute([](auto& a) {
             a.dateValue = 1700000000;
             a.longValue = 3;
         }),
         "date 'runs' '2023-11-14 22:13:20 +0000'"},
        {"long", attribute([](auto& a) { a.longValue = -4; }), "long 'runs' '-4'"},
        {"double", attribute([](auto& a) { a.doubleValue = 0.25; }), "double 'runs' '0.25'"},
        {"no value", attribute([](auto&) {}), std::nullopt},
        {"no name", QVCUserAttribute{std::nullopt, "x", {}, {}, {}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.attribute.logObject(), c.expected);
    }
}

// The log form reads the settings text, while jsonRepresentation() also knows a value given at
// construction; the seeded case has JSON but no settings key in its log. Both forms are rebuilt
// from the parsed value, so spacing disappears and keys are sorted.
TEST_F(QVCLogObjectTest, SettingLogAndJsonRepresentation) {
    struct Case {
        const char* name;
        std::function<QVCSetting()> make;
        std::string log;
        std::optional<std::string> json;
    };
    const Case cases[] = {
        {"delivered",
         [] {
             QVCSetting s;
             s.setSettingId("7");
             s.setName("apps list");
             s.setType("default");
             // Zero is a set value and has to appear, which a test for non-zero would lose.
             s.setParam(0);
             s.setSettings(R"({ "type": "apps",  "ids": [1, 2] })");
             return s;
         },
         R"({"name":"apps list","param":0,"setting_id":"7","settings":{"ids":[1,2],"type":"apps"},)"
         R"("type":"default"})",
         R"({"ids":[1,2],"type":"apps"})"},
        {"text that does not parse",
         [] {
             QVCSetting s;
             s.setSettingId("8");
             // Cut off in the middle of an object. The unreadable text is left out of the log, but
             // the id remains so the record can still be traced.
             s.setSettings(R"({"type": )");
             return s;
         },
         R"({"setting_id":"8"})", std::nullopt},
        {"text that is no object",
         [] {
             QVCSetting s;
             s.setSettingId("10");
             // This is valid JSON, yet only an object counts as settings, so it is treated like
             // text that does not parse.
             s.setSettings("[1, 2]");
             return s;
         },
         R"({"setting_id":"10"})", std::nullopt},
        {"seeded value without text",
         [] {
             return QVCSetting("9", base::Value::dictionary({{"type", base::Value("tag")}}));
         },
         R"({"setting_id":"9"})", R"({"type":"tag"})"},
        {"nothing", [] { return QVCSetting(); }, "{}", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVCSetting setting = c.make();
        EXPECT_EQ(base::toJson(setting.logObject()), c.log);
        EXPECT_EQ(setting.jsonRepresentation(), c.json);
    }
}

TEST_F(QVCLogObjectTest, TypedSettingJsonIsItsDictionary) {
    QVCSetting record("3", base::Value::dictionary(
                               {{"type", base::Value("app")}, {"name", base::Value("Yoga")}}));
    auto typed = QVCBaseSetting::setting<QVCBaseSetting>(record);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->jsonRepresentation(), R"({"name":"Yoga","type":"app"})");
    // The same object is updated again on purpose: a null or a text must clear the earlier
    // dictionary, not leave the old JSON standing.
    typed->updateFromDictionary(base::Value());
    EXPECT_FALSE(typed->jsonRepresentation());
    typed->updateFromDictionary(base::Value("text"));
    EXPECT_FALSE(typed->jsonRepresentation());
}

TEST_F(QVCLogObjectTest, TrafficSourceArchiveAndMessage) {
    QVCTrafficSource source;
    source.campaignId = "c1";
    // Fields that are absent in the source must stay unset in the message, which the has_ checks
    // can tell from an empty string.
    auto message = source.message();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->has_campaign_id());
    EXPECT_FALSE(message->has_subcampaign_id());
    EXPECT_FALSE(message->has_source_app_id());
    EXPECT_FALSE(message->has_publisher_id());

    source.subcampaignId = "s1";
    source.sourceAppId = "a1";
    source.publisherId = "p1";
    // Goes through encoded bytes and not just the dictionary, so the archive has to consist of
    // values the encoder accepts. All four fields are filled to let the equality below notice a
    // lost one.
    auto bytes = base::encodeArchive(source.archive());
    ASSERT_TRUE(bytes);
    auto back = base::decodeArchive(bytes.value());
    ASSERT_TRUE(back);
    EXPECT_EQ(QVCTrafficSource::fromArchive(back.value()), source);
    // An archive without any keys is acceptable input and gives a default source.
    EXPECT_EQ(QVCTrafficSource::fromArchive(base::Dictionary{}), QVCTrafficSource{});
}

}  // namespace logobject_test
