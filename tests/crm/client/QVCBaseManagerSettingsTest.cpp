/*
 * Drives the manager's settings pass against a scripted fake server. A test queues a reply, starts
 * a settings request and settles the server; it then checks the manager's state, the notices
 * posted and the requests the server recorded. The fixture signs a device in first and drops that
 * traffic, so what a test sees comes from its own steps. Tables of cases run against one manager
 * without a reset, so the state left by one row is the starting point of the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CrmFakeServer.h"
#include "crm/client/QVCAppSetting.h"
#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCRM.h"
#include "crm/client/QVCURLHandler.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"

using namespace crmtest;

namespace {

// Used both to script replies and to filter the recorded messages, so the two have to agree on
// this number.
constexpr std::uint32_t kSettingsOffers = 1000013;

// One settings record of a reply. The type field travels beside the JSON and is separate from the
// "type" key inside it, so a record can be "default" outside and "tag" inside.
struct Record {
    std::string id;
    std::string json;
    std::string type = "default";
};

// Builds the body of a successful reply. The id doubles as the name and param is the same for each
// record, so records differ just by id, JSON and type. An empty vector is still a valid reply, one
// that delivers no settings, and is not the same as a failed request.
std::string offersPayload(const std::vector<Record>& records) {
    api::GetUserOffersResponse response;
    for (const auto& r : records) {
        auto* s = response.add_settings();
        s->set_setting_id(r.id);
        s->set_name(r.id);
        s->set_settings(r.json);
        s->set_type(r.type);
        s->set_param(3);
    }
    return response.SerializeAsString();
}

class ManagerSettings : public ::testing::Test {
  protected:
    // The dispatcher has to be in place before the sign-in, which already sends requests.
    void SetUp() override {
        crm = QVCRM::sharedInstance();
        crm->setDispatcher(server.wire.dispatcher);
        manager = QVCBaseManager::defaultManager();
        manager->setupWithAppId("0123456789abcdef01234567");
        bool signUp = false;
        crm->authorizeWithDeviceId("dev-1", &signUp);
        server.settle();
        // Sign-in traffic is dropped here and the observers are added afterwards, so neither the
        // requests nor the notices of the set-up count in a test.
        server.received.clear();
        observers.push_back(base::NotificationCenter::defaultCenter().addObserver(
            QVCAppsDidUpdateNotification,
            [this](const base::Notification&) { notices.push_back("apps"); }));
        observers.push_back(base::NotificationCenter::defaultCenter().addObserver(
            QVCSettingsDidUpdateNotification,
            [this](const base::Notification&) { notices.push_back("settings"); }));
    }
    // Nothing left waiting in the chain.
    void TearDown() override { server.settle(); }
    // One settings request answered with the records; the pass and its notices run.
    void sync(const std::vector<Record>& records) {
        // The reply must be queued before the request goes out. It covers one request; tests that
        // count the re-requests caused by changed tags script their replies themselves.
        server.script(kSettingsOffers, ScriptedReply::answer(200, offersPayload(records)));
        manager->updateSettingsWithCompletion();
        server.settle();
    }
    // Decodes the settings requests recorded since received was last cleared, in the order sent,
    // so back() is the newest.
    std::vector<api::GetUserOffersRequest> offerRequests() const {
        std::vector<api::GetUserOffersRequest> out;
        for (const auto& m : server.received)
            if (m.action() == kSettingsOffers)
                out.push_back(FakeCrmServer::payloadOf<api::GetUserOffersRequest>(m));
        return out;
    }
    // Keeps the manager's order, because the order of the apps is part of what the tests check.
    std::vector<std::string> appIds() const {
        std::vector<std::string> out;
        for (const auto& app : manager->apps()) out.push_back(app->settingId());
        return out;
    }

    FakeCrmServer server;
    std::shared_ptr<QVCRM> crm;
    std::shared_ptr<QVCBaseManager> manager;
    std::vector<std::string> notices;
    // Declared last and so destroyed first: the callbacks write to notices, which has to outlive
    // the subscriptions.
    std::vector<base::Subscription> observers;
};

TEST_F(ManagerSettings, RequestCarriesTheBaseParametersAndStringTagsAndAsksForCompression) {
    sync({{"t1", R"({"type":"tag","name":"cohort","value":"b"})"},
          {"t2", R"({"type":"tag","name":"level","value":3})", "tag"}});
    auto requests = offerRequests();
    // The first request leaves before the tags are known. The tag in its reply causes another one,
    // and that later request, read through back() below, is the one that can carry "cohort".
    ASSERT_GE(requests.size(), 2u);
    std::map<std::string, std::string> params;
    for (const auto& kv : requests.back().params()) params[kv.key()] = kv.value();
    EXPECT_EQ(params.at("currency"), "USD");
    EXPECT_EQ(params.at("idiom"), "iphone");
    EXPECT_TRUE(params.count("lang"));
    EXPECT_TRUE(params.count("model"));
    EXPECT_EQ(params.at("cohort"), "b");
    // Only one of the two tag records is used (one per type); a number is never sent.
    EXPECT_FALSE(params.count("level"));
    for (const auto& m : server.received) {
        if (m.action() == kSettingsOffers) {
            EXPECT_TRUE(m.compressed());
        }
    }
}

// The rows depend on their order. The second leaves two apps behind, so the third, which delivers
// none, still expects an "apps" notice; the fourth starts from an empty list and expects
// "settings" alone.
TEST_F(ManagerSettings, PassOverOneReply) {
    struct Case {
        const char* name;
        std::vector<Record> records;
        std::vector<std::string> apps;
        std::vector<std::string> notices;
        // Whether the patterns in force after the pass equal the handler's defaults. An absent
        // record, an empty list and a plain string all lead to the defaults; a list with an entry
        // replaces them.
        bool defaultPatterns;
    };
    // In the second row the list names a2, gone and a1. No record has the id "gone", so the result
    // is a2, a1: the list's order, not the order of the ids.
    const std::vector<Case> cases = {
        {"nothing at all", {}, {}, {"settings"}, true},
        {"apps in listed order, missing ids skipped",
         {{"a2", R"({"type":"app","title":"Two"})"},
          {"a1", R"({"type":"app","title":"One"})"},
          {"list", R"({"type":"apps","apps":["a2","gone","a1"]})"}},
         {"a2", "a1"},
         {"apps", "settings"},
         true},
        {"empty patterns give the defaults; the apps of the case before go",
         {{"r", R"({"type":"redirects","patterns":[]})"}},
         {},
         {"apps", "settings"},
         true},
        {"patterns that are no list give the defaults",
         {{"r", R"({"type":"redirects","patterns":"^http"})"}},
         {},
         {"settings"},
         true},
        {"patterns from the server",
         {{"r", R"({"type":"redirects","patterns":["^https://t\\.test/"]})"}},
         {},
         {"settings"},
         false},
        {"a list without app records",
         {{"list", R"({"type":"apps","apps":["x"]})"}},
         {},
         {"settings"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        sync(c.records);
        EXPECT_EQ(appIds(), c.apps);
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(manager->redirectPatterns() == QVCURLHandler::defaultRedirectPatterns(),
                  c.defaultPatterns);
    }
}

// Every pass with apps announces them, and the pass that empties the list.
TEST_F(ManagerSettings, TheAppsNoticeComesWithEveryListAndWhenItGoes) {
    const Record list{"list", R"({"type":"apps","apps":["a1","a2"]})"};
    const Record one{"a1", R"({"type":"app","title":"One"})"};
    const Record two{"a2", R"({"type":"app","title":"Two"})"};
    struct Case {
        const char* name;
        std::vector<Record> records;
        std::vector<std::string> notices;
    };
    // Neighbouring rows differ in one respect: first nothing, then the title of a2, then just the
    // order in the list, then the list is gone. The last row repeats the empty reply to show that
    // an already empty list is not announced again.
    const std::vector<Case> cases = {
        {"first list", {one, two, list}, {"apps", "settings"}},
        {"the same again", {one, two, list}, {"apps", "settings"}},
        {"a record changed",
         {one, {"a2", R"({"type":"app","title":"Deux"})"}, list},
         {"apps", "settings"}},
        {"the order changed",
         {one,
          {"a2", R"({"type":"app","title":"Deux"})"},
          {"list", R"({"type":"apps","apps":["a2","a1"]})"}},
         {"apps", "settings"}},
        {"the list went", {}, {"apps", "settings"}},
        {"still none", {}, {"settings"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        sync(c.records);
        EXPECT_EQ(notices, c.notices);
    }
}

TEST_F(ManagerSettings, NewCurrencyRequestsTheSettingsWithIt) {
    // Taken as a baseline, since the set-up may have requested settings already.
    const auto requests = manager->settingsRequestCount();
    manager->updateUserCurrency("USD");  // the same: nothing
    EXPECT_EQ(manager->settingsRequestCount(), requests);
    server.script(kSettingsOffers, ScriptedReply::answer(200, offersPayload({})));
    manager->updateUserCurrency("EUR");
    server.settle();
    auto sent = offerRequests();
    // One request in total: the unchanged USD sent nothing, and the empty reply brings no tag that
    // would cause a re-request.
    ASSERT_EQ(sent.size(), 1u);
    bool euro = false;
    for (const auto& kv : sent[0].params()) euro |= kv.key() == "currency" && kv.value() == "EUR";
    EXPECT_TRUE(euro);
    EXPECT_EQ(notices, (std::vector<std::string>{"settings"}));
}

TEST_F(ManagerSettings, DuplicateIdInOneReplyLaterWins) {
    // The first record has no interval and switches sync off, so both true and 30 can come from
    // the second record alone.
    sync({{"c", R"({"type":"cloud_settings","sync_enabled":false})"},
          {"c", R"({"type":"cloud_settings","sync_enabled":true,"sync_interval":30})"}});
    ASSERT_TRUE(manager->cloudSettings());
    EXPECT_TRUE(manager->cloudSettings()->syncEnabled());
    EXPECT_EQ(manager->cloudSettings()->syncInterval(), 30);
}

TEST_F(ManagerSettings, NoticesArePostedAfterThePassOnALaterTurn) {
    server.script(
        kSettingsOffers,
        ScriptedReply::answer(200, offersPayload({{"a", R"({"type":"app"})"},
                                                  {"l", R"({"type":"apps","apps":["a"]})"}})));
    // Starts false so that a completion that is not called fails the test too; the check inside
    // the callback would otherwise be skipped unnoticed.
    bool completed = false;
    manager->updateSettingsWithCompletion([&](bool ok) {
        completed = ok;
        EXPECT_TRUE(notices.empty());  // the pass ran, its notices have not yet
    });
    server.settle();
    EXPECT_TRUE(completed);
    EXPECT_EQ(notices, (std::vector<std::string>{"apps", "settings"}));
}

TEST_F(ManagerSettings, NewTagAsksAgainOnceThenAnnounces) {
    const Record tag{"t", R"({"type":"tag","name":"a","value":"1"})"};
    server.script(kSettingsOffers, ScriptedReply::answer(200, offersPayload({tag})));
    // The second reply repeats the tag with the same value. Nothing is new after it, so the chain
    // ends at two requests.
    server.script(kSettingsOffers, ScriptedReply::answer(200, offersPayload({tag})));
    manager->updateSettingsWithCompletion();
    server.settle();
    auto requests = offerRequests();
    ASSERT_EQ(requests.size(), 2u);
    // Two replies but a single notice: observers hear of the settings once the tags have settled.
    EXPECT_EQ(notices, (std::vector<std::string>{"settings"}));
    bool sent = false;
    for (const auto& kv : requests[1].params()) sent |= kv.key() == "a" && kv.value() == "1";
    EXPECT_TRUE(sent);
}

// Six replies are queued though three are used, so the chain stops because of the manager's limit
// and not for want of replies. The values run 0, 1, 2; the third still differs from the second,
// yet no further request follows and the notice goes out.
TEST_F(ManagerSettings, TagThatChangesOnEveryReplyStopsAfterTwoReRequests) {
    for (int i = 0; i < 6; ++i) {
        server.script(kSettingsOffers,
                      ScriptedReply::answer(
                          200, offersPayload({{"t", R"({"type":"tag","name":"a","value":")" +
                                                        std::to_string(i) + "\"}"}})));
    }
    manager->updateSettingsWithCompletion();
    server.settle();
    EXPECT_EQ(offerRequests().size(), 3u);  // the request and two re-requests
    EXPECT_EQ(notices, (std::vector<std::string>{"settings"}));
}

TEST_F(ManagerSettings, FailedRequestLeavesStateAndTellsTheCaller) {
    sync({{"s", R"({"type":"qvsocial_settings","banner_url":"https://b.test/x"})"}});
    auto social = manager->socialSettings();
    ASSERT_TRUE(social);
    // A valid reply with a tag, cut short below. Without its last five bytes the record is shorter
    // than its length prefix says, so parsing fails. Had any part of it been applied, the tag
    // would show up in customTags().
    const std::string whole = offersPayload({{"t", R"({"type":"tag","name":"a","value":"1"})"}});
    const struct {
        const char* name;
        ScriptedReply reply;
    } cases[] = {
        {"server error", ScriptedReply::answer(500)},
        {"garbage payload", ScriptedReply::answer(200, std::string("\xff\xff\xff\x0f garbage"))},
        {"truncated payload", ScriptedReply::answer(200, whole.substr(0, whole.size() - 5))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        server.script(kSettingsOffers, c.reply);
        // Optional, so that a completion that was not called (no value) is told apart from one
        // called with false; the comparison below fails for the former.
        std::optional<bool> outcome;
        manager->updateSettingsWithCompletion([&](bool ok) { outcome = ok; });
        server.settle();
        EXPECT_EQ(outcome, false);
        EXPECT_TRUE(notices.empty());
        // Compares the object itself, not its contents: a failure must not replace it.
        EXPECT_EQ(manager->socialSettings(), social);
        EXPECT_TRUE(manager->customTags().empty());
        ASSERT_TRUE(crm->settings());
        EXPECT_EQ(crm->settings()->count("s"), 1u);
    }
}

// Callers may hold on to these objects. A new record updates the existing object, and a reply
// without the record leaves it in place.
TEST_F(ManagerSettings, SingleRecordSettingsAreRefreshedInPlaceAndOutliveTheirRecord) {
    sync({{"s", R"({"type":"qvsocial_settings","banner_url":"https://b.test/1"})"},
          {"f", R"({"type":"food_settings","fat_secret_key":"k"})"}});
    auto social = manager->socialSettings();
    ASSERT_TRUE(social);
    ASSERT_TRUE(manager->foodSettings());
    // The record has no key for the regions, and the missing value reads as false.
    EXPECT_FALSE(manager->foodSettings()->regionsEnabled());
    EXPECT_EQ(manager->foodSettings()->fatSecretKey(), "k");
    sync({{"s", R"({"type":"qvsocial_settings","banner_url":"https://b.test/2"})"}});
    EXPECT_EQ(manager->socialSettings(), social);
    EXPECT_EQ(social->bannerLink(), "https://b.test/2");
    sync({});
    EXPECT_EQ(manager->socialSettings(), social);
    EXPECT_EQ(social->bannerLink(), "https://b.test/2");
    // The raw dictionary goes with the record while the banner link read from it stays, so a null
    // dictionary does not mean that the object has no values.
    EXPECT_TRUE(social->dictionary().isNull());
}

// Unlike the single-record settings above, an app object lasts only as long as its record is
// delivered: a changed title updates it, one pass without the record ends it.
TEST_F(ManagerSettings, AppObjectsKeepTheirIdentityWhileDelivered) {
    const Record app{"a", R"({"type":"app","title":"One"})"};
    const Record list{"l", R"({"type":"apps","apps":["a"]})"};
    sync({app, list});
    auto first = manager->apps().at(0);
    sync({{"a", R"({"type":"app","title":"Uno"})"}, list});
    EXPECT_EQ(manager->apps().at(0), first);
    EXPECT_EQ(first->title(), "Uno");
    // The list still names "a", but without its record there is no app to show. When the record
    // returns it gets a new object.
    sync({list});
    EXPECT_TRUE(manager->apps().empty());
    sync({app, list});
    EXPECT_NE(manager->apps().at(0), first);
}

TEST_F(ManagerSettings, SmallSettingsTable) {
    sync({{"n", R"({"type":"notifications","types":["alert","sound","other"]})"},
          {"s", R"({"type":"schemes","schemes":"notalist"})"},
          {"m", R"({"type":"minidashboard","enabled":true,"app":"a"})"},
          {"a", R"({"type":"app"})"},
          {"b", R"({"type":"app_buttons","open":{"title":"Go"}})"}});
    EXPECT_EQ(manager->requiredNotificationTypes(), 6u);
    // The schemes value is a string where a list is needed, so it counts as no schemes at all.
    EXPECT_FALSE(manager->schemes());
    EXPECT_EQ(manager->miniDashboardEnabled(), base::Value(true));
    // The mini dashboard refers to its app by id, and that app's record stands later in the same
    // reply, so the lookup must not depend on record order.
    ASSERT_TRUE(manager->miniDashboardApp());
    EXPECT_EQ(manager->miniDashboardApp()->settingId(), "a");
    EXPECT_EQ(QVCAppSetting::buttonTitleWithName("open"), "Go");
    // Without the records: the buttons and schemes go, the notification types stay.
    sync({});
    EXPECT_TRUE(manager->appButtons().isNull());
    EXPECT_EQ(manager->requiredNotificationTypes(), 6u);
}

TEST_F(ManagerSettings, HandlersRunInOrderWithAddedOnesLast) {
    // Both handlers below hold this local by reference, so they have to leave the manager before
    // the test ends. The set-up call at the end also takes care of that.
    std::vector<std::string> order;
    manager->settingHandlers().push_back(QVCSettingHandler::handlerWithSettingType(
        "nothing", [&](const std::vector<QVCSettingPtr>& records) {
            order.push_back("added:" + std::to_string(records.size()));
        }));
    // Inserted at index 2, among the standard handlers, while the other one stays at the end. That
    // is why "third" is expected first although it was added second.
    manager->settingHandlers().insert(
        manager->settingHandlers().begin() + 2,
        QVCSettingHandler::handlerWithSettingTypes(
            {"app"}, [&](const std::vector<QVCSettingPtr>&) { order.push_back("third"); }));
    // Runs the pass directly, with no request. There are no records for either handler, yet both
    // are called; the added one gets an empty vector and writes "added:0".
    manager->processSettings();
    EXPECT_EQ(order, (std::vector<std::string>{"third", "added:0"}));
    // A fresh set-up drops what was added.
    manager->setupSettingHandlers();
    EXPECT_EQ(manager->settingHandlers().size(), 13u);
}

TEST_F(ManagerSettings, InstalledSchemesGoOutAsOneAttribute) {
    auto& app = ui::Application::shared();
    app.registerURLScheme("alpha", [](const std::string&) { return true; });
    app.registerURLScheme("gamma", [](const std::string&) { return true; });
    // "beta" is not registered with the application, so the attribute holds the two others, in
    // list order and joined by a space.
    sync({{"s", R"({"type":"schemes","schemes":["alpha","beta","gamma"]})"}});
    manager->updateUserSchemes();
    // The application object is shared, so the schemes are removed before the first ASSERT, which
    // could leave the test early.
    app.unregisterURLScheme("alpha");
    app.unregisterURLScheme("gamma");
    // Read without settling the server first, while the operation is still queued; back() is the
    // newest.
    auto operations = crm->operations();
    ASSERT_FALSE(operations.empty());
    ASSERT_TRUE(operations.back().attribute);
    EXPECT_EQ(operations.back().attribute->name, "schemes");
    EXPECT_EQ(operations.back().attribute->stringValue, "alpha gamma");
}

}  // namespace
