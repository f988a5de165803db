/*
 * Follows offers from the settings reply to the alert and on to the events and attributes sent
 * afterwards. Processing a checkpoint requests the settings, chooses the eligible offer with the
 * highest priority, shows the alert described by its container and leaves a marker file that rules
 * the offer out next time. The server and the run loop advance only when a test drives them, so
 * replies are scripted first and settled before results are read. The other tests cover the table
 * of known offers, click parameters taken from a URL, type lookup, a log folder that cannot be
 * made, and offers opened by a push.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CrmOfferFixture.h"
#include "crm/client/QVCAlertOffer.h"
#include "crm/client/QVCHealthKitOffer.h"
#include "crm/client/QVCOffer.h"
#include "crm/client/QVCRateOffer.h"
#include "crm/wire/RXLog.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/svc/RecordingPushService.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

using namespace crmtest;

namespace {

// Offers point to this record by its id "box". The cancel title becomes button 0 and the ok title
// button 1, the indexes that tap() is called with.
const OfferRecord kAlertBox{"box",
                            R"({"type":"alert","title":"Well done","content":"Rate the workout?",)"
                            R"("cancel_title":"Later","ok_title":"Go"})"};

// Values come from two places, which lets the tests tell them apart: the trailing "9" belongs to
// the record, while abc and 42 sit in the URL's query. They return in different events.
OfferRecord alertOffer(const std::string& id, int priority,
                       const std::string& checkpoint = "workout_finished") {
    return {id,
            R"({"type":"alert_offer","container":"box","priority":)" + std::to_string(priority) +
                R"(,"checkpoint":")" + checkpoint +
                R"(","url":"https://shop.test/p?offer_track_param=abc&offer_app_id=42"})",
            "default", "9"};
}

class Offers : public CrmOfferFixture {
  protected:
    void SetUp() override {
        CrmOfferFixture::SetUp();
        // Accepts every https address, so that tapping the ok button can open the offer's URL and
        // the application records it.
        ui::Application::shared().registerURLScheme("https",
                                                    [](const std::string&) { return true; });
    }
    // The checkpoint runs against a settings reply with the records.
    void checkpoint(const std::vector<OfferRecord>& records,
                    const std::string& name = "workout_finished") {
        // The reply has to be in place before the checkpoint is processed and settled, because the
        // offers are chosen from that reply.
        answerSettings(records);
        manager->processCheckpoint(name);
        server.settle();
    }
    // Gives the last of the visible alerts, or null when there is none, so a test can use it
    // directly as a yes or no.
    std::shared_ptr<ui::AlertView> shownAlert() const {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    void tap(int index) {
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        alert->clickButtonAtIndex(index);
        // Moves the clock so that work following the tap can run; only then is there something for
        // the server to settle.
        base::RunLoop::main().advance(1);
        server.settle();
    }
    // The file that records an offer as presented, for example QVCRM/o7.log in the library folder.
    // The tests look at it and delete it to steer which offers are eligible.
    std::string marker(const std::string& id) const {
        return base::files::join(base::files::join(base::files::libraryPath(), "QVCRM"),
                                 id + ".log");
    }
};

// The same two offers are delivered three times. Their markers alone change the outcome: first o7
// with priority 7, then o5, then nothing.
TEST_F(Offers, HigherPriorityFirstThenTheNextRunShowsTheOther) {
    const std::vector<OfferRecord> records = {kAlertBox, alertOffer("o5", 5), alertOffer("o7", 7)};
    checkpoint(records);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Well done");
    EXPECT_EQ(alert->message(), "Rate the workout?");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Later");
    EXPECT_TRUE(base::files::exists(marker("o7")));
    EXPECT_FALSE(base::files::exists(marker("o5")));
    // Showing an offer sends two events: 101 names the offer by its setting id, and 6 carries the
    // record's own param, here "9".
    EXPECT_EQ(eventIds(), (std::vector<unsigned>{101, 6}));
    EXPECT_EQ(events()[0].settingId, "o7");
    EXPECT_EQ(events()[1].params.at("param"), "9");
    EXPECT_EQ(sentAttributes(), (std::vector<std::string>{"viewed_offers=o7"}));

    // Cancel only closes.
    tap(0);
    EXPECT_EQ(eventIds().size(), 2u);
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());

    checkpoint(records);
    ASSERT_TRUE(shownAlert());
    EXPECT_TRUE(base::files::exists(marker("o5")));
    // Drops what the second presentation sent, so the events and attributes checked below stem
    // from the tap alone.
    server.received.clear();
    tap(1);
    const auto clicks = events();
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].eventId, 102u);
    EXPECT_EQ(clicks[0].settingId, "o5");
    // The click event takes its parameters from the URL's query, while event 7 after it repeats
    // the "9" of the record.
    EXPECT_EQ(clicks[0].params.at("param"), "abc");
    EXPECT_EQ(clicks[0].params.at("app_id"), "42");
    EXPECT_EQ(clicks[1].eventId, 7u);
    EXPECT_EQ(clicks[1].params.at("param"), "9");
    EXPECT_EQ(sentAttributes(), (std::vector<std::string>{"clicked_offers=o5"}));
    // The address is opened with its query intact, although the tracking values have already been
    // read from it.
    ASSERT_FALSE(ui::Application::shared().openedURLs().empty());
    EXPECT_EQ(ui::Application::shared().openedURLs().back(),
              "https://shop.test/p?offer_track_param=abc&offer_app_id=42");

    // Both presented: nothing more at that checkpoint.
    checkpoint(records);
    EXPECT_FALSE(shownAlert());
}

TEST_F(Offers, OffersThatAreNeverChosen) {
    struct Case {
        const char* name;
        OfferRecord offer;
    };
    // Each offer comes with a usable container, so only the named property keeps it from being
    // chosen. In the third case the record itself says "alert_offer", but the type has to stand
    // inside the value.
    const std::vector<Case> cases = {
        {"priority 0", alertOffer("p0", 0)},
        {"no priority",
         {"np", R"({"type":"alert_offer","container":"box","checkpoint":"workout_finished"})"}},
        {"no type in the value",
         {"nt", R"({"container":"box","priority":3,"checkpoint":"workout_finished"})",
          "alert_offer"}},
        {"another checkpoint", alertOffer("other", 4, "main_screen_opened")},
        {"a push offer with a checkpoint",
         {"push", R"({"type":"push_alert_offer","container":"box","priority":3,)"
                  R"("checkpoint":"workout_finished"})"}},
        {"a rate offer without a checkpoint",
         {"menu", R"({"type":"rate_offer","priority":3,"url":"https://r.test"})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<QVCOffer> chosen;
        // Kept apart from chosen, since a null offer would look the same whether the callback ran
        // with nothing or did not run.
        bool completed = false;
        answerSettings({kAlertBox, c.offer});
        manager->processCheckpoint(std::optional<std::string>("workout_finished"), {}, std::nullopt,
                                   [&](const std::shared_ptr<QVCOffer>& offer) {
                                       completed = true;
                                       chosen = offer;
                                   });
        server.settle();
        EXPECT_TRUE(completed);
        EXPECT_FALSE(chosen);
    }
    // Relies on the rate offer being the last case: a settings reply drops offers it does not
    // contain, so a case added after it would remove this one. Without a checkpoint the offer is
    // not lost but serves the menu.
    ASSERT_TRUE(manager->menuRateOffer());
    EXPECT_EQ(manager->menuRateOffer()->settingId(), "menu");
}

// An empty list of allowed types and no list at all are different things: the first admits
// nothing, the second does not restrict. The three callbacks are collected in call order.
TEST_F(Offers, AllowedTypesAndAbsentCheckpoint) {
    answerSettings({kAlertBox, alertOffer("o1", 1)});
    std::vector<std::shared_ptr<QVCOffer>> results;
    auto keep = [&](const std::shared_ptr<QVCOffer>& offer) { results.push_back(offer); };
    manager->processCheckpoint(std::string("workout_finished"),
                               std::optional<std::vector<std::string>>(std::vector<std::string>{}),
                               keep);
    server.settle();
    manager->processCheckpoint(std::string("workout_finished"), std::nullopt, keep);
    answerSettings({kAlertBox, alertOffer("o1", 1)});
    server.settle();
    const auto sent = server.received.size();
    manager->processCheckpoint(std::nullopt, {}, std::nullopt, keep);
    // There is no settle() between the last call and this check, so the callback must have run
    // before processCheckpoint() returned.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0]);  // an empty list allows no kind
    ASSERT_TRUE(results[1]);
    EXPECT_EQ(results[1]->settingId(), "o1");
    EXPECT_FALSE(results[2]);  // at once, with nothing sent
    EXPECT_EQ(server.received.size(), sent);
}

// A server error still has to complete the call, otherwise a caller waiting at the checkpoint
// would hang.
TEST_F(Offers, FailedSettingsReplyCompletesWithNothing) {
    server.script(kOffersAction, ScriptedReply::answer(500));
    bool completed = false;
    manager->processCheckpoint(std::optional<std::string>("workout_finished"), {}, std::nullopt,
                               [&](const std::shared_ptr<QVCOffer>& offer) {
                                   completed = true;
                                   EXPECT_FALSE(offer);
                               });
    server.settle();
    EXPECT_TRUE(completed);
}

TEST_F(Offers, NothingShownMarksNothing) {
    // The alert's container is missing: no alert, no marker, no events.
    checkpoint({alertOffer("lonely", 4)});
    EXPECT_FALSE(shownAlert());
    // A marker here would shut the offer out for good, although the user has not seen it.
    EXPECT_FALSE(base::files::exists(marker("lonely")));
    EXPECT_TRUE(eventIds().empty());
    EXPECT_TRUE(sentAttributes().empty());
}

TEST_F(Offers, OffersThatCannotShowDoNotBlockALowerGoodOne) {
    auto withContainer = [](const std::string& id, int priority, const std::string& container) {
        return OfferRecord{id, R"({"type":"alert_offer","checkpoint":"workout_finished",)"
                               R"("priority":)" +
                                   std::to_string(priority) + R"(,"container":")" + container +
                                   R"("})"};
    };
    // The three unusable offers have priorities 7, 8 and 9, all above the good one with 5. Their
    // containers are absent, of the wrong kind (a page for an alert), or absent for a banner.
    // Choosing by priority alone would end with nothing shown.
    checkpoint(
        {kAlertBox,
         {"pagebox", R"({"type":"page","content":"<p>hi</p>"})"},
         withContainer("missing", 7, "gone"),
         withContainer("wrongkind", 8, "pagebox"),
         {"emptybanner", R"({"type":"banner_offer","checkpoint":"workout_finished","priority":9,)"
                         R"("container":"nothing"})"},
         alertOffer("good", 5)});
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->title(), "Well done");
    EXPECT_TRUE(base::files::exists(marker("good")));
    // Passing over an offer must not count as presenting it, so none of them may have a marker.
    for (const char* id : {"missing", "wrongkind", "emptybanner"})
        EXPECT_FALSE(base::files::exists(marker(id))) << id;
}

TEST_F(Offers, AHealthKitOfferDoesNotBlockItsCheckpoint) {
    checkpoint(
        {kAlertBox,
         alertOffer("o2", 2),
         {"hk", R"({"type":"healthkit_offer","priority":9,"checkpoint":"workout_finished"})"}});
    ASSERT_TRUE(shownAlert());
    EXPECT_TRUE(base::files::exists(marker("o2")));

    // The offer was passed over at the checkpoint in spite of its priority 9, but it stays in the
    // table and can be fetched by id.
    auto health = std::dynamic_pointer_cast<QVCHealthKitOffer>(manager->offerSettingWithId("hk"));
    ASSERT_TRUE(health);
    health->trackClick();
    const auto clicks = events();
    ASSERT_GE(clicks.size(), 2u);
    // Counted from the end because the alert shown above has already sent its own events. Without
    // a URL the click param is an empty string, and without a param in the record the last event
    // carries "0".
    EXPECT_EQ(clicks[clicks.size() - 2].eventId, 102u);
    EXPECT_EQ(clicks[clicks.size() - 2].params.at("param"), "");
    EXPECT_EQ(clicks.back().eventId, 7u);
    EXPECT_EQ(clicks.back().params.at("param"), "0");
}

// A second delivery updates known objects in place: the pointer is the same and its priority goes
// from 1 to 8, so holders of an offer see the new values. Whatever the new reply lacks is no
// longer found in the table.
TEST_F(Offers, TableKeepsDeliveredOffersAndDropsTheOthers) {
    sync({kAlertBox, alertOffer("a", 1), alertOffer("b", 2)});
    auto a = manager->offerSettingWithId("a");
    auto box = manager->containerSettingWithId("box");
    ASSERT_TRUE(a && box);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVCAlertCheckpointOffer>(a));
    sync({kAlertBox, alertOffer("a", 8)});
    EXPECT_EQ(manager->offerSettingWithId("a"), a);
    EXPECT_EQ(a->priority(), 8);
    EXPECT_EQ(manager->containerSettingWithId("box"), box);
    EXPECT_FALSE(manager->offerSettingWithId("b"));
}

TEST_F(Offers, DeletingTheMarkerMakesTheOfferEligibleAgain) {
    checkpoint({kAlertBox, alertOffer("o3", 3)});
    ASSERT_TRUE(shownAlert());
    tap(0);
    ASSERT_TRUE(base::files::exists(marker("o3")));
    // Removing the file is enough, with the same manager still running, so eligibility is read
    // from disk and not from a remembered list.
    base::Status removed = base::files::remove(marker("o3"));
    ASSERT_TRUE(removed.ok());
    checkpoint({kAlertBox, alertOffer("o3", 3)});
    EXPECT_TRUE(shownAlert());
}

// Values are passed on without percent decoding, so "a%20b" stays as it is. A pair with a second
// equals sign is ignored, but the pairs after it still count. If a name occurs twice, the last
// value wins.
TEST(OfferClicks, QueryPairsGiveTheClickParameters) {
    struct Case {
        const char* url;
        std::string param;
        std::optional<std::string> appId;
    };
    const std::vector<Case> cases = {
        {"https://s.test/?offer_track_param=abc&offer_app_id=42", "abc", "42"},
        {"https://s.test/", "", std::nullopt},
        {"https://s.test/?offer_track_param=a%20b", "a%20b", std::nullopt},
        {"https://s.test/?offer_track_param=x=y&offer_app_id=5", "", "5"},
        {"https://s.test/?offer_track_param=1&offer_track_param=2", "2", std::nullopt},
    };
    auto manager = QVCBaseManager::defaultManager();
    QVCSetting record("click-offer", base::Value::dictionary({{"type", "alert_offer"}}));
    auto offer = QVCOffer::setting(record);
    ASSERT_TRUE(offer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        offer->trackClickWithUrl(std::string(c.url));
        const auto& events = manager->trackedEvents();
        ASSERT_GE(events.size(), 2u);
        // Events pile up across the loop, and each click adds two. The one with the URL's
        // parameters is therefore second from the end, which needs at least two entries.
        const auto& click = events[events.size() - 2];
        EXPECT_EQ(click.eventId, 102u);
        EXPECT_EQ(click.params.at("param"), c.param);
        // Turns a missing key into an empty optional, so that "no app id" is checked as such and
        // not confused with an empty text.
        EXPECT_EQ(
            click.params.count("app_id") ? std::optional(click.params.at("app_id")) : std::nullopt,
            c.appId);
    }
}

// Checks that the type names the manager lists and the class lookups agree, for offers and
// containers alike.
TEST(OfferRegistry, TenKindsAndUnknownTypes) {
    auto manager = QVCBaseManager::defaultManager();
    for (const auto& type : manager->offerTypes()) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(QVCOffer::classWithType(type));
    }
    for (const auto& type : manager->containerTypes()) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(QVCContainer::classWithType(type));
    }
    EXPECT_FALSE(QVCOffer::classWithType("coupon_offer"));
    // A known type is not enough: without a setting id no offer is made.
    EXPECT_FALSE(
        QVCOffer::setting(QVCSetting("", base::Value::dictionary({{"type", "alert_offer"}}))));
    QVCSetting push("p", base::Value::dictionary({{"type", "push_rate_offer"}}));
    EXPECT_TRUE(std::dynamic_pointer_cast<QVCRatePushOffer>(QVCOffer::setting(push)));
}

// A file where the offers' log folder belongs: one CRM error record, and the manager is made.
TEST(OfferLogFolder, AFolderThatCannotBeMadeIsLoggedOnceInTheCrmContext) {
    // Keeps only errors of the CRM context, so unrelated log output cannot disturb the count of
    // one below.
    struct Lines : base::log::Sink {
        void write(const base::log::Record& record) override {
            if (record.level == base::log::Level::Error && record.context == kCRMLogContext)
                lines.push_back(record.message);
        }
        std::vector<std::string> lines;
    };
    const std::string folder = base::files::join(base::files::libraryPath(), "QVCRM");
    ASSERT_TRUE(base::files::createDirectories(base::files::libraryPath()).ok());
    // A plain file now occupies the very path the manager wants as its folder, which makes
    // creating the directory fail.
    ASSERT_TRUE(base::writeFileAtomically(folder, "not a folder").ok());
    auto sink = std::make_shared<Lines>();
    // Has to be in place before the manager is requested, because the failure is logged while the
    // manager is being made.
    base::log::addSink(sink);
    auto manager = QVCBaseManager::defaultManager();
    base::log::removeSink(sink);
    ASSERT_TRUE(manager);
    // The path is still reported although no folder exists there.
    EXPECT_EQ(manager->logDirectory(), folder);
    ASSERT_EQ(sink->lines.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the message may vary with the cause.
    EXPECT_EQ(sink->lines[0].rfind("Unable to create CRM log folder: ", 0), 0u) << sink->lines[0];
}

// A push names an offer by its setting id: only a push offer shows.
TEST_F(Offers, APushShowsItsPushOfferAndNeverACheckpointOffer) {
    const OfferRecord pushOffer{
        "p9",
        R"({"type":"push_alert_offer","container":"box","priority":3,"url":"https://a.test"})"};
    sync({kAlertBox, pushOffer, alertOffer("c9", 5)});
    // The recording service must be installed before the manager is initialised for pushes, so
    // that no real one is used.
    svc::PushService::setShared(std::make_shared<svc::RecordingPushService>());
    manager->initializePushServiceWithAppCode("E42B0-7A3C8");
    auto push = [&](const std::string& settingId) {
        // The custom part travels as JSON text inside a string, not as a nested dictionary, so it
        // has to be parsed on arrival.
        const std::string custom = R"({"setting_id":")" + settingId + R"("})";
        manager->handleRemotePushReceived(base::Value::dictionary(
            {{"aps", base::Value::dictionary({{"alert", "Hi"}})}, {"custom", custom}}));
        base::RunLoop::main().advance(1);
        server.settle();
    };
    // The checkpoint offer is tried first: as no alert is up afterwards, the one seen later can
    // only come from p9.
    push("c9");
    EXPECT_FALSE(shownAlert());
    push("p9");
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->title(), "Well done");
}

}  // namespace
