/*
 * Exercises the application's settings manager: which object is the shared manager, how records
 * become a workout list and a redirect setting, and what is handed to the CRM and social clients.
 * Records enter through setupWithAppId() or setSettings(), and after setSettings() the tests call
 * processSettings() before reading the accessors. The manager is shared through static accessors,
 * so a test that depends on a particular starting state resets it first.
 */
#include <gtest/gtest.h>

#include "app/core/DXQVCManager.h"
#include "app/core/DXRedirectURLSetting.h"
#include "app/core/DXWorkoutPackageSetting.h"
#include "crm/client/QVCRM.h"
#include "platform/base/Json.h"
#include "social/ads/QVSAppOffer.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"

namespace {
// Unwraps the parse result directly, so the JSON text passed in must be well formed.
QVCSettingPtr record(const std::string& id, const std::string& json) {
    return std::make_shared<QVCSetting>(id, base::parseJson(json).value());
}

// Returns the same empty vector for a missing list and for an empty one. A setting without an id
// appears as -1, so it still counts in the comparison.
std::vector<std::int32_t> ids(const DXQVCManager& m) {
    std::vector<std::int32_t> out;
    if (m.workoutSettings())
        for (const auto& s : *m.workoutSettings()) out.push_back(s->workoutId().value_or(-1));
    return out;
}
}  // namespace

// The application's manager is the one manager, made without a base one before it; a base one
// asked for first gives way to it.
TEST(DXQVCManager, IsTheOneManagerWhicheverIsAskedFirst) {
    // Drops a manager that may already exist, so the check for none on the next line holds
    // whatever ran before.
    QVCBaseManager::resetDefaultManager();
    EXPECT_FALSE(QVCBaseManager::existingManager());
    auto manager = DXQVCManager::defaultManager();
    EXPECT_EQ(QVCBaseManager::existingManager(), manager);
    EXPECT_EQ(QVCBaseManager::defaultManager(), manager);
    EXPECT_EQ(DXQVCManager::defaultManager(), manager);

    QVCBaseManager::resetDefaultManager();
    auto base = QVCBaseManager::defaultManager();
    // The cast gives null because the object made here is a plain base manager, not the
    // application's class.
    EXPECT_FALSE(std::dynamic_pointer_cast<DXQVCManager>(base));
    auto mine = DXQVCManager::defaultManager();
    // The local pointer keeps the replaced manager alive, so the new one cannot occupy the same
    // address and the inequality is meaningful.
    EXPECT_NE(std::static_pointer_cast<QVCBaseManager>(mine), base);
    EXPECT_EQ(QVCBaseManager::defaultManager(), mine);
}

TEST(DXQVCManager, PackagedDefaultsGiveTheCatalogueItsListBeforeAnySync) {
    auto manager = DXQVCManager::defaultManager();
    EXPECT_EQ(QVCBaseManager::defaultManager(), manager);
    // Before setup the list is absent, which is a different state from an empty list.
    EXPECT_FALSE(manager->workoutSettings());
    manager->setupWithAppId("corvana");
    EXPECT_EQ(ids(*manager), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 99, 100}));
    ASSERT_TRUE(manager->redirectURLSetting());
    EXPECT_TRUE(manager->redirectURLSetting()->redirectURL());
}

TEST(DXQVCManager, APromotedAppIsForSaleOnlyWhenTheMarketplaceOffersIt) {
    auto manager = DXQVCManager::defaultManager();
    // The record claims "sale", yet the state is Download while no offer exists: the record's own
    // word is not enough.
    auto app = QVCBaseSetting::setting<QVCAppSetting>(QVCSetting(
        "a1", base::parseJson(R"({"type":"app","halvio_id":42,"state":"sale"})").value()));
    ASSERT_TRUE(app);
    EXPECT_EQ(app->state(), QVCAppSetting::Download);
    // The store has to be set up before its default context is asked for and an offer is inserted.
    ASSERT_TRUE(QVSCoreData::setup().ok());
    auto context = QVSCoreData::socialDefaultContext();
    auto offer = context->insert(QVSAppOffer::kEntityName);
    // The offer's id, 7, differs from the app's 42, so the match must come from the number in the
    // target URL.
    ASSERT_TRUE(offer->set("offerId", 7).ok());
    ASSERT_TRUE(offer->set("targetUrl", "https://ads.halvio.test/apps/42/open?x=1").ok());
    EXPECT_EQ(app->state(), QVCAppSetting::Sale);
    // 420 begins with 42 but is another app, so a plain prefix search would wrongly report a sale.
    // The app object is not rebuilt between checks; state() has to follow the changed offer.
    ASSERT_TRUE(offer->set("targetUrl", "https://ads.halvio.test/apps/420/open").ok());
    EXPECT_EQ(app->state(), QVCAppSetting::Download);
}

TEST(DXQVCManager, PackageListEdgeCases) {
    auto manager = DXQVCManager::defaultManager();
    manager->setupWithAppId("corvana");
    struct Case {
        const char* global;
        std::vector<std::int32_t> expected;
    };
    // A string in place of an array, or no key at all, gives no workouts. In the third case the
    // repeated p1 is kept twice, "missing" has no record and "untyped" has no type, so both are
    // skipped, and p12's text id "12" is read as 12. This case must stay last, because the check
    // after the loop expects its list.
    const Case cases[] = {
        {R"({"type":"global","workouts_packages_list":"p1"})", {}},
        {R"({"type":"global"})", {}},
        {R"({"type":"global","workouts_packages_list":["p1","p1","missing","untyped","p12"]})",
         {1, 1, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.global);
        manager->setSettings({{"g", record("g", c.global)},
                              {"p1", record("p1", R"({"type":"workout_package","id":1})")},
                              {"p12", record("p12", R"({"type":"workout_package","id":"12"})")},
                              {"untyped", record("untyped", R"({"id":5})")}});
        // Storing records is a separate step; this call runs the handlers that rebuild the list
        // from them.
        manager->processSettings();
        EXPECT_EQ(ids(*manager), c.expected) << c.global;
    }
    // Without any "global" record the list stays; without a redirect record it is cleared.
    manager->setSettings({{"p1", record("p1", R"({"type":"workout_package","id":1})")}});
    manager->processSettings();
    EXPECT_EQ(ids(*manager), (std::vector<std::int32_t>{1, 1, 12}));
    EXPECT_FALSE(manager->redirectURLSetting());
}

TEST(DXQVCManager, ApplicationHandlersRunAfterTheManagersOwn) {
    auto manager = DXQVCManager::defaultManager();
    manager->setupWithAppId("corvana");
    const auto& handlers = manager->settingHandlers();
    // Guards the indexing below. The application's two handlers take the last places, 13 and 14,
    // after the manager's own at 0 to 12.
    ASSERT_EQ(handlers.size(), 15u);
    EXPECT_EQ(handlers[2]->settingTypes(), (std::vector<std::string>{"app"}));
    EXPECT_EQ(handlers[13]->settingTypes(),
              (std::vector<std::string>{DXQVCManager::kGlobalSettingType}));
    EXPECT_EQ(handlers[14]->settingTypes(),
              (std::vector<std::string>{DXQVCManager::kRedirectSettingType}));
    // The packaged defaults are the CRM client's settings until the server sends its own.
    EXPECT_TRUE(QVCRM::sharedInstance()->settings());
    // The "global" record being present shows that the client received the packaged records and
    // not just an empty map.
    EXPECT_EQ(QVCRM::sharedInstance()->settings()->count("global"), 1u);
}

TEST(DXQVCManager, EventConvenienceFillsMissingLabelAndValueWithEmptyTexts) {
    DXQVCManager::defaultManager();
    // Without a label and value, both keys must still be present with empty text, as at() throws
    // on a missing key.
    DXQVCManager::trackEvent("finished", 307, "workout", "finish", std::nullopt, std::nullopt);
    // The number 12 is expected as the text "12", since the parameters are compared as strings.
    DXQVCManager::trackEvent("finished", 307, "workout", "finish", "7", 12);
    const auto& events = QVCBaseManager::defaultManager()->trackedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].eventId, 307u);
    EXPECT_FALSE(events[0].settingId);
    EXPECT_EQ(events[0].params.at("label"), "");
    EXPECT_EQ(events[0].params.at("value"), "");
    EXPECT_EQ(events[1].params.at("label"), "7");
    EXPECT_EQ(events[1].params.at("value"), "12");
    EXPECT_EQ(events[1].params.at("category"), "workout");
}

TEST(DXQVCManager, JsonTextIsPrettyPrinted) {
    auto text =
        DXQVCManager::jsonStringFromDictionary(base::parseJson(R"({"a":1,"b":[2]})").value());
    // Layout is checked by a line break alone and content by parsing again, so indentation may
    // change without failing the test.
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_EQ(base::parseJson(text).value(), base::parseJson(R"({"a":1,"b":[2]})").value());
}

TEST(DXQVCManager, PushTokenReachesTheSocialClient) {
    auto manager = DXQVCManager::defaultManager();
    manager->handleRemotePushRegistration({0x0a, 0xff});
    EXPECT_EQ(QVSAppManager::manager()->apnsToken(), (base::Data{0x0a, 0xff}));
    // A failed registration must clear the token stored by the earlier success, leaving empty
    // data.
    manager->handleRemotePushRegistrationFailure(base::Error("NSCocoaErrorDomain", 3010));
    EXPECT_EQ(QVSAppManager::manager()->apnsToken(), base::Data{});
}
