// The ads marketplace against the social servers peer: marketplace and offers with their
// pictures, the message list, the launch and push messages, the banner and ad links.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/net/NetworkSettings.h"
#include "platform/net/URLCache.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/StoreProductViewController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "social/SocialPeer.h"
#include "social/ads/QVSAds.h"
#include "social/ads/QVSAdsResource.h"
#include "social/ads/QVSAlertView.h"
#include "social/ads/QVSAppOffer.h"
#include "social/ads/QVSBannerView.h"
#include "social/ads/QVSMessage.h"
#include "social/ads/QVSWebView.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSErrors.h"
#include "support/SocialPeerClient.h"
#include "support/Waiting.h"
#include "toolkit/HttpPeer.h"
#include "webhost/FilePeer.h"

namespace {

using peers::PeerReply;
using peers::PeerRequest;
using peers::SocialPeer;

// The match is on the whole path, with or without the /api/v2/ prefix, so "marketplace" does not
// count a request for "marketplace/1/screens". The peer's record goes back to its start, which is
// why tests that launch more than once compare with a count taken before.
int countRequests(const SocialPeer& peer, const std::string& path) {
    int n = 0;
    for (const auto& r : peer.requests())
        if (r.path == "/api/v2/" + path || r.path == path) ++n;
    return n;
}

// Offer pictures lie directly in the caches directory under plain names. "o12_i.png" is the icon
// of offer 12, and the letters p and l mark its two other pictures.
std::string cached(const std::string& name) {
    return base::files::join(base::files::cachesPath(), name);
}

// Google Test builds a new fixture object for each test, so the peer, window and root controller
// are not shared between tests. Stores and singletons reached through static calls are not members
// here, and tests set or reset those themselves.
class SocialAds : public ::testing::Test {
  protected:
    // The order matters. The peer must run before its address can be handed on, and the device
    // must be set to a phone before the window takes its size from the screen. A failed ASSERT
    // here makes Google Test skip the test body, so no test runs with a null peer.
    void SetUp() override {
        base::RunLoop::main();
        peer = SocialPeer::start();
        ASSERT_TRUE(peer);
        testsupport::useSocialPeer(*peer);
        ui::Device::current().setPhone(568);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Tests read openedURLs after https links were handed to the system, so the scheme has a
        // handler here that accepts whatever it is given.
        ui::Application::shared().registerURLScheme("https",
                                                    [](const std::string&) { return true; });
    }
    // Runs before the members are destroyed, so the shared application is reset while the window
    // and root controller still exist.
    void TearDown() override { ui::Application::shared().reset(); }

    // Registers the device with the peer, so the session has a device id.
    void registerDevice() {
        bool done = false;
        // The completion's error is ignored, so done means that the answer came, not that it was
        // good. A device that was refused shows up later, when the requests that need its id are
        // missing.
        QVSAppManager::manager()->authorizeDeviceWithCompletion(
            [&](const std::optional<base::Error>&) { done = true; });
        // A failed ASSERT in a helper returns from the helper alone. The test that called it goes
        // on, although it is marked as failed.
        ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return done; }, 20));
    }

    // Runs the loop through a helper that moves the clock as well, so delayed work comes due
    // without real waiting. It returns false when the condition stays unmet up to the limit, and
    // the callers decide whether that fails the test.
    bool waitFor(const std::function<bool()>& done) {
        return testsupport::runUntilMovingTheClock(done, 20);
    }

    // One launch: the chain runs and its messages pass ends.
    void launch() {
        int passes = 0;
        // The observer is added before processAppLaunch, so a pass that ends during that very call
        // is counted too.
        auto observer = base::NotificationCenter::defaultCenter().addObserver(
            kQVSAdsMessagesDidUpdate, [&](const base::Notification&) { ++passes; });
        QVSAds::ads()->processAppLaunch();
        // This waits for the messages pass alone. The marketplace request, the offers and their
        // pictures may still be under way when launch returns, so tests that look at those wait
        // once more.
        ASSERT_TRUE(waitFor([&] { return passes > 0; }));
        base::RunLoop::main().advance(1);
    }

    // Declared first and so destroyed last: root and window are gone before the peer that served
    // them.
    std::unique_ptr<SocialPeer> peer;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

// Linux lists a process's open descriptors as entries of /proc/self/fd. Reading the directory can
// itself hold one open, so the count suits a loose bound and not an exact comparison.
std::size_t openDescriptors() {
    return base::files::list("/proc/self/fd").size();
}

// A reply of more offers than are ever taken: the first 500 stay, and their pictures download
// through one queue, four at a time.
TEST_F(SocialAds, AHugeOfferListIsCutAndItsPicturesDownloadFourAtATime) {
    // The 600 offers share one icon address, yet each gets its own file because the name comes
    // from the offer id: o1_i.png, o2_i.png and so on. The list is 100 longer than what is kept.
    std::string offers = "[";
    for (int id = 1; id <= 600; ++id) {
        if (id > 1) offers += ",";
        offers += R"({"id": )" + std::to_string(id) + R"(, "version": 1, "title": "Offer", )" +
                  R"("icon_url": ")" + peer->contentUrl("yoga_icon.png") +
                  R"(", "target_url": "https://t.test/"})";
    }
    peer->setOffers(offers + "]");
    registerDevice();
    launch();
    // Both peaks are sampled whenever waitFor tests its condition, so they hold the highest values
    // seen at those moments.
    std::size_t most = 0, descriptors = 0;
    ASSERT_TRUE(waitFor([&] {
        most = std::max(most, QVSAdsResource::runningDownloads());
        descriptors = std::max(descriptors, openDescriptors());
        // Both halves are needed. The queue is also empty before the first picture is queued, and
        // the picture of offer 500 may arrive while others still run.
        return base::files::exists(cached("o500_i.png")) && QVSAdsResource::pendingDownloads() == 0;
    }));
    EXPECT_EQ(QVSAppOffer::offers().size(), QVSAppOffer::kMaxOffersPerReply);
    // Equality asks for more than respecting the limit: at some sample the queue must really have
    // had that many downloads running.
    EXPECT_EQ(most, QVSAdsResource::kMaxRunningDownloads);
    // The bound is far above what four downloads need and far below what 500 connections opened at
    // once would take.
    EXPECT_LT(descriptors, 200u);
    // Offer 501 is the first one past the cut. The queue has drained by now, so a missing file
    // means that it was not asked for, not that it is late.
    EXPECT_FALSE(base::files::exists(cached("o501_i.png")));
}

TEST_F(SocialAds, WithoutADeviceIdNothingIsSentUntilTheDeviceAuthorizes) {
    // The launch helper would not do here, as it waits for a messages pass to end, and this test
    // is about the time before one can start.
    QVSAds::ads()->processAppLaunch();
    base::RunLoop::main().advance(1);
    EXPECT_EQ(countRequests(*peer, "marketplace"), 0);
    // The launch's wish to update stays noted while there is no device id. Authorizing below then
    // sets off both requests, with no second call of processAppLaunch.
    EXPECT_TRUE(QVSAds::ads()->shouldUpdateMessages());

    registerDevice();
    EXPECT_TRUE(waitFor([&] {
        return countRequests(*peer, "message") == 1 && countRequests(*peer, "marketplace") == 1;
    }));
}

TEST_F(SocialAds, TheLaunchFetchesTheMarketplaceOffersAndTheirPictures) {
    registerDevice();
    launch();
    // The three pictures download side by side, in no set order.
    ASSERT_TRUE(waitFor([&] {
        return base::files::exists(cached("o1_i.png")) && base::files::exists(cached("o1_p.png")) &&
               base::files::exists(cached("o1_l.png"));
    }));
    // The 1 in the path is the marketplace's id. This request fetches the offers, while
    // "marketplace" alone asks which marketplace and version are current.
    EXPECT_EQ(countRequests(*peer, "marketplace/1/screens"), 1);
    auto offers = QVSAppOffer::offers();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].title(), "Corvana Yoga");
    for (const char* name : {"o1_i.png", "o1_p.png", "o1_l.png"})
        EXPECT_EQ(base::files::fileSize(cached(name)), 2000u) << name;
    // This stored pair is what the next launch compares with the server's answer to decide whether
    // the offers must be fetched.
    auto stored = base::UserDefaults::standard()->object(QVSAds::kMarketplaceDefaultsKey);
    EXPECT_EQ(stored["id"], base::Value(1));
    EXPECT_EQ(stored["version"], base::Value(1));

    // The next launch finds the same marketplace: no offers request.
    QVSAds::resetAds();
    launch();
    // The second launch asks for the marketplace again but not for its screens. The pair in the
    // defaults therefore outlives resetAds, which drops the shared ads object.
    EXPECT_EQ(countRequests(*peer, "marketplace"), 2);
    EXPECT_EQ(countRequests(*peer, "marketplace/1/screens"), 1);
}

TEST_F(SocialAds, AnIncompleteOrChangedStoredMarketplaceIsFetchedAgain) {
    struct Case {
        const char* name;
        base::Value stored;
        bool fetches;
    };
    // The peer answers with id 1 and version 1. Only the row holding exactly that pair spares the
    // request; a pair with one half missing counts as different, as does one with version 0.
    const Case cases[] = {
        {"nothing stored", base::Value(), true},
        {"id only", base::Value(base::Dictionary{{"id", 1}}), true},
        {"version only", base::Value(base::Dictionary{{"version", 1}}), true},
        {"same pair", base::Value(base::Dictionary{{"id", 1}, {"version", 1}}), false},
        {"older version", base::Value(base::Dictionary{{"id", 1}, {"version", 0}}), true},
    };
    registerDevice();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto defaults = base::UserDefaults::standard();
        // A null value stands for an absent key, so that row removes the key instead of storing a
        // null under it.
        if (c.stored.isNull())
            defaults->remove(QVSAds::kMarketplaceDefaultsKey);
        else
            ASSERT_TRUE(defaults->set(QVSAds::kMarketplaceDefaultsKey, c.stored).ok());
        QVSAds::resetAds();
        // The peer keeps its record across the cases, so each case measures the rise from these
        // two counts.
        int before = countRequests(*peer, "marketplace/1/screens");
        int checks = countRequests(*peer, "marketplace");
        launch();
        // The launch helper may return before the marketplace request has gone out, and the
        // screens request can only follow that one's answer.
        ASSERT_TRUE(waitFor([&] { return countRequests(*peer, "marketplace") > checks; }));
        // A request that should come can be waited for. One that should not come has no event to
        // wait on, so the loop runs for another 0.5 seconds to give a wrong request time to
        // appear.
        if (c.fetches)
            waitFor([&] { return countRequests(*peer, "marketplace/1/screens") > before; });
        else
            (void)base::RunLoop::main().runUntil([] { return false; }, 0.5);
        EXPECT_EQ(countRequests(*peer, "marketplace/1/screens") - before, c.fetches ? 1 : 0);
        // Picture downloads of this case must end before the next one starts, because a second
        // download pass is turned away while one runs.
        waitFor([] { return !QVSAppOffer::isDownloading(); });
    }
}

TEST_F(SocialAds, OffersTheReplyLacksAreDeletedWithTheirPicturesAndOrderFollowsTheReply) {
    registerDevice();
    // An offer from this helper has an icon and no other picture, so each offer stands for one
    // cached file.
    auto offer = [&](int id, int version) {
        return "{\"id\": " + std::to_string(id) + ", \"version\": " + std::to_string(version) +
               ", \"icon_url\": \"" + peer->contentUrl("yoga_icon.png") + "\"}";
    };
    peer->setOffers("[" + offer(3, 1) + "," + offer(4, 1) + "," + offer(5, 1) + "]");
    launch();
    ASSERT_TRUE(waitFor([&] { return base::files::exists(cached("o5_i.png")); }));

    // Against the first reply, offer 4 is gone, offer 3 has gone from version 1 to 2, and offer 5
    // now comes before offer 3.
    peer->setOffers("[" + offer(5, 1) + "," + offer(3, 2) + "]");
    // The marketplace's version must rise with the new list. With the stored pair still equal to
    // the server's, the second launch would not ask for the offers at all.
    peer->setMarketplace(1, 2);
    launch();
    // The count falls from 3 to 2 when the second reply has been taken in, which can be later than
    // the end of the messages pass.
    ASSERT_TRUE(waitFor([&] { return QVSAppOffer::offers().size() == 2; }));
    auto offers = QVSAppOffer::offers();
    ASSERT_EQ(offers.size(), 2u);
    // The order is 5, then 3, as in the reply. Sorting by id or keeping the old order would put 3
    // first.
    EXPECT_EQ(offers[0].offerId(), 5);
    EXPECT_EQ(offers[1].offerId(), 3);
    EXPECT_FALSE(base::files::exists(cached("o4_i.png")));
    EXPECT_TRUE(base::files::exists(cached("o5_i.png")));
}

TEST_F(SocialAds, APictureIsKeptOnlyWhenItArrivedWhole) {
    struct Case {
        const char* name;
        std::string url;
        bool ok;
    };
    // The three addresses stand for a complete picture, one the server does not have, and one
    // whose transfer ends early. The file name is passed in separately, so it is the same for all
    // three.
    const Case cases[] = {
        {"whole", peer->contentUrl("yoga_icon.png"), true},
        {"missing", peer->contentUrl("missing.png"), false},
        {"cut short", "http://127.0.0.1:" + std::to_string(peer->imagesPort()) + "/images/cut.jpg",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty until the completion runs, which tells an answer of false from no answer yet.
        std::optional<bool> ok;
        QVSAppOffer::downloadImageWithName(
            "o9_i.png", c.url, [&](bool done, const std::optional<base::Error>&) { ok = done; });
        ASSERT_TRUE(waitFor([&] { return ok.has_value(); }));
        EXPECT_EQ(*ok, c.ok);
        // A failed download must leave nothing behind, not even the part that did arrive. The file
        // is removed after each case, so the first case's whole picture cannot be taken for a
        // later one's.
        EXPECT_EQ(base::files::exists(cached("o9_i.png")), c.ok);
        (void)base::files::removeAll(cached("o9_i.png"));
    }
}

TEST_F(SocialAds, PictureNamesStayPlainFileNames) {
    ASSERT_TRUE(QVSCoreData::setup().ok());
    auto o = QVSCoreData::socialDefaultContext()->insert(QVSAppOffer::kEntityName);
    ASSERT_TRUE(o->set("offerId", 12).ok());
    struct Case {
        const char* url;
        std::optional<std::string> name;
    };
    // The name takes its extension from the address's path, keeping the case and dropping query
    // and fragment: "icon.PNG?x=1#y" gives "o12_i.PNG". Without an extension the name ends in the
    // dot. In ".p%2F" the escape stands for a slash, which would make the name a path, so there is
    // no name at all, and likewise for an empty address.
    const Case cases[] = {
        {"https://c.test/a/icon.png", "o12_i.png"},
        {"https://c.test/a/icon.PNG?x=1#y", "o12_i.PNG"},
        {"https://c.test/a/icon", "o12_i."},
        {"https://c.test/a/icon.p%2F", std::nullopt},
        {"https://c.test/a/icon.p/", "o12_i."},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ASSERT_TRUE(o->set("iconUrl", c.url).ok());
        EXPECT_EQ(QVSAppOffer(o).iconImageName(), c.name);
    }
    // A name that climbs to the parent directory gets no path, and neither does one that starts
    // with a dot.
    EXPECT_FALSE(QVSAdsResource::contentPath(std::string("../x")));
    EXPECT_FALSE(QVSAdsResource::contentPath(std::string(".hidden")));
}

TEST_F(SocialAds, TheLaunchMessageIsShownOnceWithItsTargetUrlFilledIn) {
    // The target address holds &, < and >, the characters that must be changed before the address
    // may stand inside an HTML attribute.
    peer->setMessages(R"([{"id": 1, "type": "rich", "display_after_launch": true,
        "content_url": ")" +
                      peer->contentUrl("welcome.html") + R"(",
        "target_url": "https://x.test/?a=1&b=<2>"}])");
    registerDevice();
    // Counts over both launches of this test, so the value 1 at the end also proves that the
    // second launch announced nothing.
    int willShow = 0;
    auto observer = base::NotificationCenter::defaultCenter().addObserver(
        kQVSWebViewWillShowNotification, [&](const base::Notification&) { ++willShow; });
    launch();
    // The launch message's first showing waits for the server's reply.
    ASSERT_TRUE(waitFor([] { return QVSBannerView::visibleBanner() != nullptr; }));
    auto banner = QVSBannerView::visibleBanner();
    EXPECT_EQ(willShow, 1);
    EXPECT_EQ(banner->superview(), window);
    const auto& loads = banner->webView()->webView()->loads();
    ASSERT_EQ(loads.size(), 1u);
    // The page's field was filled with the escaped address: & became &amp;, < became &lt; and >
    // became &gt;. An unescaped address could end the attribute or start a tag.
    EXPECT_NE(loads[0].html.find("href=\"https://x.test/?a=1&amp;b=&lt;2&gt;\""), std::string::npos)
        << loads[0].html;
    // The message counts as presented once the server has answered for it, hence the single
    // request for message/1 checked next.
    EXPECT_TRUE(QVSMessage::messageWithId(1).isPresented());
    EXPECT_EQ(countRequests(*peer, "message/1"), 1);

    // Closed; the next launch shows nothing again.
    banner->webView()->closeTap();
    // Closing starts a fade, and the banner leaves its superview when that ends. The clock has to
    // move by the fade's length before either check can hold.
    base::RunLoop::main().advance(QVSBannerView::kFadeDuration);
    EXPECT_FALSE(QVSBannerView::visibleBanner());
    EXPECT_EQ(banner->superview(), nullptr);
    // The peer still lists message 1 as a launch message. What keeps it from showing again is the
    // presented mark, which survives the list being read a second time.
    launch();
    EXPECT_FALSE(QVSBannerView::visibleBanner());
    EXPECT_EQ(willShow, 1);
}

TEST_F(SocialAds, ABlockingProcessOrTheHostHoldsTheLaunchMessageBack) {
    registerDevice();
    struct Case {
        const char* name;
        std::function<void(QVSAds&)> hold;
    };
    const Case cases[] = {
        {"blocking process", [](QVSAds& ads) { ads.addBlockingProcess(base::Value("tour")); }},
        {"disabled for the launch",
         [](QVSAds& ads) { ads.setDisablePresentingDuringThisLaunch(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh ads object drops the hold that the previous case put on the old one.
        QVSAds::resetAds();
        auto ads = QVSAds::ads();
        c.hold(*ads);
        int passes = 0;
        auto observer = base::NotificationCenter::defaultCenter().addObserver(
            kQVSAdsMessagesDidUpdate, [&](const base::Notification&) { ++passes; });
        // processAppLaunch clears the launch's flag: the host sets it after.
        ads->processAppLaunch();
        c.hold(*ads);
        // The messages pass still runs to its end under either hold. Fetching goes on, and showing
        // alone is held back.
        ASSERT_TRUE(waitFor([&] { return passes > 0; }));
        (void)base::RunLoop::main().runUntil([] { return false; }, 0.5);
        EXPECT_FALSE(QVSBannerView::visibleBanner());
        // A message held back is not marked as presented, so it stays available for a later
        // launch.
        EXPECT_FALSE(QVSMessage::messageWithId(1).isPresented());
        // The first case added "tour" twice, before and after processAppLaunch, and one removal
        // still leaves the list empty: equal values are held once. In the second case nothing was
        // added, and the removal changes nothing.
        ads->removeBlockingProcess(base::Value("tour"));
        EXPECT_TRUE(ads->blockingProcesses().empty());
    }
}

TEST_F(SocialAds, TheMessageListDeletesOrphansWithTheirPages) {
    registerDevice();
    launch();
    auto first = QVSMessage::messageWithId(1);
    ASSERT_TRUE(first);
    // The path is taken while the message still exists, because after the second launch there is
    // no message left to ask.
    auto page = first.contentPath();
    ASSERT_TRUE(page);
    EXPECT_TRUE(base::files::exists(*page));

    // The new list holds message 2 alone, which makes message 1 an orphan. Its record must go, and
    // so must its downloaded page.
    peer->setMessages(R"([{"id": 2, "type": "alert", "title": "Hi", "text": "There"}])");
    launch();
    EXPECT_FALSE(QVSMessage::messageWithId(1));
    EXPECT_FALSE(base::files::exists(*page));
    EXPECT_TRUE(QVSMessage::messageWithId(2));
}

TEST_F(SocialAds, TheLaunchMessageFollowsScheduleExpirationRunsAndDays) {
    ASSERT_TRUE(QVSCoreData::setup().ok());
    auto ads = QVSAds::ads();
    struct Case {
        const char* name;
        base::Dictionary fields;
        const char* dateKey;  // set to now + dateOffset
        double dateOffset;
        bool shown;
    };
    // Each row departs from the plain message in one respect, so a wrong result points at one
    // rule. The date rows test the edges: a schedule date must lie strictly before now and an
    // expiration date strictly after it, so a date equal to now hides the message in both.
    const Case cases[] = {
        {"plain", {}, nullptr, 0, true},
        {"not after launch", {{"presentAfterLaunch", false}}, nullptr, 0, false},
        {"push type", {{"type", "push"}}, nullptr, 0, false},
        {"presented", {{"isPresented", true}}, nullptr, 0, false},
        {"scheduled now", {}, "scheduleDate", 0, false},
        {"scheduled before", {}, "scheduleDate", -1, true},
        {"expires now", {}, "expirationDate", 0, false},
        {"expires later", {}, "expirationDate", 1, true},
        {"needs 99 runs", {{"minRuns", 99}}, nullptr, 0, false},
        {"needs 0 runs", {{"minRuns", 0}}, nullptr, 0, true},
        {"needs 3 days", {{"minDays", 3}}, nullptr, 0, false},
        {"needs 0 days", {{"minDays", 0}}, nullptr, 0, true},
    };
    auto context = QVSCoreData::socialDefaultContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = context->insert(QVSMessage::kEntityName);
        ASSERT_TRUE(m->set("messageId", 40).ok());
        ASSERT_TRUE(m->set("type", "alert").ok());
        // The text carries the case's name, so the check on the alert proves that it came from
        // this row's message.
        ASSERT_TRUE(m->set("text", c.name).ok());
        ASSERT_TRUE(m->set("presentAfterLaunch", true).ok());
        for (const auto& [key, value] : c.fields) ASSERT_TRUE(m->set(key, value).ok());
        if (c.dateKey) {
            // The time is read anew for each case because the clock moves on at the end of every
            // round. The rows with offset 0 hold if it stands still from here until the message is
            // asked for.
            double now = base::Clock::current()->now().seconds();
            ASSERT_TRUE(m->set(c.dateKey, base::Time::fromSeconds(now + c.dateOffset)).ok());
        }
        ASSERT_TRUE(context->save().ok());
        // Without a device id the message is shown at once, unmarked.
        ads->presentLastLaunchMessage();
        auto alerts = ui::AlertView::visibleAlerts();
        EXPECT_EQ(alerts.size(), c.shown ? 1u : 0u);
        // Closing the alert lets the next case count visible alerts from zero.
        for (const auto& alert : alerts) {
            EXPECT_EQ(alert->message(), c.name);
            alert->clickButtonAtIndex(0);
        }
        base::RunLoop::main().advance(1);
        // The cases reuse message id 40, so the record has to go before the next one is inserted.
        // Otherwise an earlier row could be the one that is shown.
        context->deleteObject(m);
        ASSERT_TRUE(context->save().ok());
    }
}

TEST_F(SocialAds, RichQueriesTakeTheTimeWindowAndCountOnlyNewHighlightedOnes) {
    ASSERT_TRUE(QVSCoreData::setup().ok());
    struct Row {
        int id;
        const char* type;
        int order;
        base::Dictionary fields;
        const char* dateKey;  // set to now + dateOffset
        double dateOffset;
    };
    // Types, order values and dates are mixed so that insertion order and id order both give wrong
    // results. Rows 4, 5 and 6 must drop out: an alert, one whose schedule begins exactly now, and
    // one that expires exactly now.
    const Row rows[] = {
        {1, "rich", 3, {{"isHighlighted", true}}, nullptr, 0},
        {2, "rich_push", 1, {{"isHighlighted", true}, {"isPresented", true}}, nullptr, 0},
        {3, "rich", 2, {}, nullptr, 0},
        {4, "alert", 0, {{"isHighlighted", true}}, nullptr, 0},
        {5, "rich", 4, {{"isHighlighted", true}}, "scheduleDate", 0},
        {6, "rich", 5, {{"isHighlighted", true}}, "expirationDate", 0},
        {7,
         "rich_push",
         6,
         {{"isHighlighted", true}, {"isPresented", false}},
         "expirationDate",
         60},
        {8, "rich", 7, {{"isHighlighted", false}}, "scheduleDate", -60},
    };
    auto context = QVSCoreData::socialDefaultContext();
    double now = base::Clock::current()->now().seconds();
    for (const auto& row : rows) {
        auto m = context->insert(QVSMessage::kEntityName);
        ASSERT_TRUE(m->set("messageId", row.id).ok());
        ASSERT_TRUE(m->set("type", row.type).ok());
        ASSERT_TRUE(m->set("order", row.order).ok());
        for (const auto& [key, value] : row.fields) ASSERT_TRUE(m->set(key, value).ok());
        if (row.dateKey)
            ASSERT_TRUE(m->set(row.dateKey, base::Time::fromSeconds(now + row.dateOffset)).ok());
    }
    ASSERT_TRUE(context->save().ok());

    std::vector<int64_t> ids;
    for (const auto& m : QVSMessage::richMessages()) ids.push_back(m.messageId());
    // Sorted by the order field, the remaining rows have the values 1, 2, 3, 6 and 7, which belong
    // to the ids 2, 3, 1, 7 and 8.
    EXPECT_EQ(ids, (std::vector<int64_t>{2, 3, 1, 7, 8}));
    // The two are 1 and 7. Message 2 has been presented, 3 and 8 are not highlighted, and 5 fails
    // the time window although it is highlighted. A missing isPresented counts as not presented,
    // as row 1 shows.
    EXPECT_EQ(QVSMessage::numberOfNewAndHighlightedRichMessages(), 2u);
}

TEST_F(SocialAds, AMessageAlertHasItsButtonsOrOKAndTheMarketplaceOnlyWithATarget) {
    ASSERT_TRUE(QVSCoreData::setup().ok());
    struct Case {
        const char* name;
        base::Dictionary fields;
        std::vector<std::string> buttons;
        bool delegated;
    };
    // The "no" title comes before the "yes" title, and OK stands in only when neither is set. The
    // delegate depends on the target address alone: "yes only" has a button but no delegate, while
    // "target only" has a delegate behind its OK.
    const Case cases[] = {
        {"bare", {}, {"OK"}, false},
        {"both titles and a target",
         {{"buttonNoTitle", "Later"}, {"buttonYesTitle", "Go"}, {"targetUrl", "https://x.test/"}},
         {"Later", "Go"},
         true},
        {"yes only", {{"buttonYesTitle", "Go"}}, {"Go"}, false},
        {"target only", {{"targetUrl", "https://x.test/"}}, {"OK"}, true},
    };
    auto context = QVSCoreData::socialDefaultContext();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = context->insert(QVSMessage::kEntityName);
        ASSERT_TRUE(m->set("title", "T").ok());
        ASSERT_TRUE(m->set("text", c.name).ok());
        for (const auto& [key, value] : c.fields) ASSERT_TRUE(m->set(key, value).ok());
        auto alert = QVSAlertView::alertViewWithMessage(QVSMessage(m));
        EXPECT_EQ(alert->title(), "T");
        EXPECT_EQ(alert->message(), c.name);
        std::vector<std::string> buttons;
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            buttons.push_back(alert->buttonTitleAtIndex(i));
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(alert->delegate() != nullptr, c.delegated);
        context->deleteObject(m);
    }
}

TEST_F(SocialAds, DownloadingEveryPageAnswersAtOnceWithNoneAndRefusesWhileBusy) {
    ASSERT_TRUE(QVSCoreData::setup().ok());
    std::vector<std::optional<base::Error>> answers;
    // With no messages stored there is nothing to fetch, and the completion runs before the call
    // returns. That is why the answer is checked without running the loop.
    QVSMessage::downloadAllResourcesWithCompletion(
        [&](const std::optional<base::Error>& error) { answers.push_back(error); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
    EXPECT_FALSE(QVSMessage::isDownloading());

    peer->setMessages(R"([{"id": 1, "type": "rich", "content_url": ")" +
                      peer->contentUrl("welcome.html") + R"("}])");
    QVSAds::ads();  // registers the message routes
    registerDevice();
    bool listed = false;
    QVSMessage::getMessagesWithCompletion(
        [&](const std::optional<base::Error>&) { listed = true; });
    ASSERT_TRUE(waitFor([&] { return listed; }));
    auto page = QVSMessage::messageWithId(1).contentPath();
    ASSERT_TRUE(page);
    // Fetching the list may have brought the page already. Deleting it gives the next pass
    // something to download, without which it would answer at once and never be busy.
    if (base::files::exists(*page)) QVSMessage::messageWithId(1).deleteContent();

    answers.clear();
    QVSMessage::downloadAllResourcesWithCompletion(
        [&](const std::optional<base::Error>& error) { answers.push_back(error); });
    EXPECT_TRUE(QVSMessage::isDownloading());
    // The refusal comes during the call, ahead of the first pass's own answer. So answers[0]
    // belongs to this second call and answers[1] to the first one.
    QVSMessage::downloadAllResourcesWithCompletion(
        [&](const std::optional<base::Error>& error) { answers.push_back(error); });
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->domain(), kQVSocialErrorDomain);
    EXPECT_EQ(answers[0]->code(), 608);
    ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }));
    EXPECT_FALSE(answers[1]);
    EXPECT_TRUE(base::files::exists(*page));
    EXPECT_FALSE(QVSMessage::isDownloading());
}

TEST_F(SocialAds, AMessagesUpdateWhileOneRunsIsRefused) {
    registerDevice();
    auto ads = QVSAds::ads();
    std::vector<std::optional<base::Error>> answers;
    auto record = [&](const std::optional<base::Error>& error) { answers.push_back(error); };
    // The first update has to wait for the server, so it is still running when the second call is
    // made. The second is refused on the spot and its error arrives first, with code 607 where a
    // refused page download gives 608.
    ads->updateMessagesWithCompletion(record);
    ads->updateMessagesWithCompletion(record);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->domain(), kQVSocialErrorDomain);
    EXPECT_EQ(answers[0]->code(), 607);
    ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }));
    // The refusal did not disturb the running update, which ends without an error and has stored
    // message 1.
    EXPECT_FALSE(answers[1]);
    EXPECT_TRUE(QVSMessage::messageWithId(1));
    // Once it has ended, another may run.
    ads->updateMessagesWithCompletion(record);
    ASSERT_TRUE(waitFor([&] { return answers.size() == 3; }));
    EXPECT_FALSE(answers[2]);
}

TEST_F(SocialAds, OfferPicturesDownloadOnceAtATimeAndAnOpenIsTracked) {
    // No offers: done at once.
    std::vector<bool> answers;
    // The callback must have run by the time the call returns, since no loop runs before the check
    // below.
    QVSAppOffer::downloadAllResourcesWithCompletion([&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_FALSE(QVSAppOffer::isDownloading());

    registerDevice();
    launch();
    ASSERT_TRUE(waitFor([] { return base::files::exists(cached("o1_i.png")); }));
    // The launch's own pass must be over before the files are removed, or it could write one back
    // and would also turn the next pass away.
    ASSERT_TRUE(waitFor([] { return !QVSAppOffer::isDownloading(); }));
    ASSERT_EQ(QVSAppOffer::offers().size(), 1u);
    // With the pictures gone the next pass has real work to do. The removal succeeds only for a
    // file that exists, so this also proves that the launch had brought all three.
    for (const char* name : {"o1_i.png", "o1_p.png", "o1_l.png"})
        ASSERT_EQ(std::remove(cached(name).c_str()), 0) << name;

    // A second pass while one runs is never answered.
    answers.clear();
    QVSAppOffer::downloadAllResourcesWithCompletion([&](bool ok) { answers.push_back(ok); });
    EXPECT_TRUE(QVSAppOffer::isDownloading());
    // Message pages answer a second call with an error, but here the second callback is dropped.
    // Were it to run, its false would show up in the list.
    QVSAppOffer::downloadAllResourcesWithCompletion([&](bool) { answers.push_back(false); });
    ASSERT_TRUE(waitFor([] { return !QVSAppOffer::isDownloading(); }));
    // Gives a late second answer time to arrive before the list is compared.
    base::RunLoop::main().advance(1);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_TRUE(base::files::exists(cached("o1_l.png")));

    int before = countRequests(*peer, "screen/1");
    QVSAppOffer::offers()[0].trackOpen();
    ASSERT_TRUE(waitFor([&] { return countRequests(*peer, "screen/1") == before + 1; }));
    // The loop keeps the last match, which is the request that trackOpen has just sent.
    PeerRequest sent;
    for (const auto& r : peer->requests())
        if (r.path == "/api/v2/screen/1") sent = r;
    EXPECT_EQ(sent.method, "GET");
    EXPECT_FALSE(sent.param("device_id").empty());
    EXPECT_EQ(sent.param("version"), "1");
    for (const char* key : {"app_bundle_id", "device_model", "lang"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(sent.param(key).empty());
    }
    // An open sends a chosen part of the device's details. The version and the three keys above
    // belong to it, and the time zone does not.
    EXPECT_TRUE(sent.param("timezone").empty()) << "not in the open's mask";
}

TEST_F(SocialAds, OnlyAMessageAlertsLaterButtonOpensItsTarget) {
    ASSERT_TRUE(QVSCoreData::setup().ok());
    auto m = QVSCoreData::socialDefaultContext()->insert(QVSMessage::kEntityName);
    ASSERT_TRUE(m->set("buttonNoTitle", "Later").ok());
    ASSERT_TRUE(m->set("buttonYesTitle", "Go").ok());
    ASSERT_TRUE(m->set("targetUrl", "https://x.test/go").ok());
    // A reference to the application's live list, so its size after a click already includes what
    // that click opened.
    const auto& opened = ui::Application::shared().openedURLs();
    // Button 0 is "Later" and button 1 is "Go", as the "no" title comes first. The message has a
    // target in both rounds, so the button alone decides whether it opens.
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        auto before = opened.size();
        auto alert = QVSAlertView::alertViewWithMessage(QVSMessage(m));
        alert->show();
        alert->clickButtonAtIndex(button);
        base::RunLoop::main().advance(1);
        EXPECT_EQ(opened.size(), before + (button == 0 ? 0 : 1));
        if (button == 1) EXPECT_EQ(opened.back(), "https://x.test/go");
    }
}

TEST_F(SocialAds, TheConnectivityProbeAsksTheStoresSiteAndCountsCacheableReplies) {
    // This peer plays the store's web site. The probe is led to it through an environment variable
    // holding a host and port.
    auto site = peers::FilePeer::start();
    ASSERT_TRUE(site);
    ::setenv("CORVANA_STORE_HOST", ("127.0.0.1:" + std::to_string(site->port())).c_str(), 1);
    ASSERT_TRUE(QVSCoreData::setup().ok());
    auto message = QVSMessage(QVSCoreData::socialDefaultContext()->insert(QVSMessage::kEntityName));
    struct Case {
        int status;
        std::uint64_t size;
        bool connected;
    };
    // Success is not the measure: 410 and 302 count as connected, while 404 and 500 do not. A 200
    // with an empty body does not count either, so the reply must bring some bytes.
    const Case cases[] = {
        {200, 40, true},  {410, 40, true},  {302, 40, true},
        {404, 40, false}, {500, 40, false}, {200, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.size));
        // A reply kept from the case before could be taken for this one's, so the shared cache is
        // emptied first.
        net::URLCache::sharedURLCache()->removeAllCachedResponses();
        peers::FileScript script;
        script.status = c.status;
        script.size = c.size;
        site->serve("/", script);
        std::vector<bool> answers;
        message.checkForConnectivityWithCompletion(
            [&](bool connected) { answers.push_back(connected); });
        // A second probe while one runs is never answered.
        message.checkForConnectivityWithCompletion([&](bool) { answers.push_back(false); });
        // Waits on the running flag and not on an answer, then lets the loop go on a little, so
        // that a wrongly delivered second answer would be in the list when it is compared.
        ASSERT_TRUE(waitFor([&] { return !QVSMessage::isCheckingConnectivity(); }));
        base::RunLoop::main().advance(1);
        EXPECT_EQ(answers, std::vector<bool>{c.connected});
    }
    EXPECT_EQ(site->requests().back().path, "/");

    // With the site stopped the connection fails outright. The probe must still answer, with
    // false, and not leave its caller waiting.
    site->stop();
    std::optional<bool> answer;
    message.checkForConnectivityWithCompletion([&](bool connected) { answer = connected; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

// A plain TEST: the view is laid out by a direct call, so it needs neither the peer nor a window.
TEST(SocialWebView, TheCloseButtonSitsThirteenPointsInFromTheTopRightCorner) {
    auto view = QVSWebView::initWithDelegate({});
    auto image = gfx::Image::named(QVSWebView::kCloseNormalImage);
    ASSERT_TRUE(image) << "the package's close image";
    gfx::Size size = image->size();
    for (gfx::Size bounds : {gfx::Size{540, 620}, gfx::Size{320, 460}}) {
        SCOPED_TRACE(bounds.width);
        // The frame's origin is set away from zero to show that the web view is placed in its
        // parent's own coordinates, where it starts at 0, 0.
        view->setFrame({{10, 20}, bounds});
        view->layoutSubviews();
        EXPECT_EQ(view->webView()->frame(), gfx::Rect({0, 0}, bounds));
        // The right edge of the button lies 13 points inside the view. An image 30 wide in a view
        // 540 wide would start at 540 - 30 - 13 = 497.
        EXPECT_EQ(view->closeButton()->frame(),
                  gfx::Rect({bounds.width - size.width - 13, 13}, size));
        EXPECT_EQ(view->closeButton()->superview(), view->webView());
        EXPECT_EQ(view->activityView()->center(), view->webView()->bounds().center());
    }
}

TEST_F(SocialAds, PushDataNamesAMessageOnlyInItsOneShape) {
    auto ads = QVSAds::ads();
    // What counts is a "u" entry that is a string holding a JSON object whose "mid" is a number.
    // The rows miss this one way each: no entry, an empty one, a dictionary in place of the
    // string, an array, a text id, a boolean id and broken JSON.
    const base::Value bad[] = {
        base::Value(base::Dictionary{}),
        base::Value(base::Dictionary{{"u", ""}}),
        base::Value(base::Dictionary{{"u", base::Dictionary{{"mid", 7}}}}),
        base::Value(base::Dictionary{{"u", "[7]"}}),
        base::Value(base::Dictionary{{"u", "{\"mid\": \"7\"}"}}),
        base::Value(base::Dictionary{{"u", "{\"mid\": true}"}}),
        base::Value(base::Dictionary{{"u", "{not json"}}),
    };
    for (const auto& data : bad) {
        SCOPED_TRACE(data.description());
        // Refused data must leave no trace, neither a message id nor a wish to update. The rows
        // share one ads object, so anything left behind would fail the next check.
        EXPECT_FALSE(ads->processRemoteNotification(data));
        EXPECT_FALSE(ads->pushMessageId());
        EXPECT_FALSE(ads->shouldUpdateMessages());
    }
    EXPECT_TRUE(
        ads->processRemoteNotification(base::Value(base::Dictionary{{"u", "{\"mid\": 7}"}})));
    EXPECT_EQ(ads->pushMessageId(), 7);
}

TEST_F(SocialAds, APushRefreshesAndShowsItsMessageOrOpensAPushTypeTarget) {
    peer->setMessages(R"([{"id": 7, "type": "alert", "title": "News", "text": "Seven"},
        {"id": 8, "type": "push", "target_url": "https://example.test/eight"}])");
    registerDevice();
    launch();
    // Neither message asks to be shown after a launch, so the launch stores both and shows
    // nothing.
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());

    for (int id : {7, 8}) {
        SCOPED_TRACE(id);
        int before = countRequests(*peer, "message");
        int passes = 0;
        auto observer = base::NotificationCenter::defaultCenter().addObserver(
            kQVSAdsMessagesDidUpdate, [&](const base::Notification&) { ++passes; });
        ASSERT_TRUE(QVSAds::ads()->processRemoteNotification(
            base::Value(base::Dictionary{{"u", "{\"mid\": " + std::to_string(id) + "}"}})));
        ASSERT_TRUE(waitFor([&] { return passes > 0; }));
        // A push fetches the message list once before its message is dealt with, even though the
        // launch has just stored that message.
        EXPECT_EQ(countRequests(*peer, "message"), before + 1);
    }
    // The alert of message 7 is still up after the second push, so a count of one also says that
    // message 8 raised none. A push type message opens its target instead and is not marked as
    // presented.
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "Seven");
    EXPECT_TRUE(QVSMessage::messageWithId(7).isPresented());
    EXPECT_FALSE(QVSMessage::messageWithId(8).isPresented());
    const auto& opened = ui::Application::shared().openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "https://example.test/eight");
}

TEST_F(SocialAds, APushMessageOpensOnlyWebAndStoreLinks) {
    // The raw string needs its own delimiter because the text contains a closing parenthesis
    // followed by a quote, in alert(1)", which would end a plain R"( literal.
    peer->setMessages(R"json([{"id": 8, "type": "push", "target_url": "javascript:alert(1)"},
        {"id": 9, "type": "push", "target_url": "file:///etc/passwd"},
        {"id": 10, "type": "push", "target_url": "itms-apps://itunes.apple.com/app/id123456789"}])json");
    registerDevice();
    launch();
    // Copied as a number before the pushes. It must be the same afterwards: the script and file
    // links are dropped, and the store link goes to the product page inside the application and
    // not to the system.
    const auto opened = ui::Application::shared().openedURLs().size();
    for (int id : {8, 9, 10}) {
        SCOPED_TRACE(id);
        int passes = 0;
        auto observer = base::NotificationCenter::defaultCenter().addObserver(
            kQVSAdsMessagesDidUpdate, [&](const base::Notification&) { ++passes; });
        ASSERT_TRUE(QVSAds::ads()->processRemoteNotification(
            base::Value(base::Dictionary{{"u", "{\"mid\": " + std::to_string(id) + "}"}})));
        ASSERT_TRUE(waitFor([&] { return passes > 0; }));
    }
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), opened);
    // The cast gives null both when nothing was presented and when another kind of controller was,
    // and the ASSERT below stops the test in either case.
    auto page =
        std::dynamic_pointer_cast<ui::StoreProductViewController>(root->presentedViewController());
    ASSERT_TRUE(page) << "the store link opens the product page";
    EXPECT_EQ(page->productIdentifier(), "123456789");
}

TEST_F(SocialAds, ABannerLoadsOnlyWebPagesItDidNotCache) {
    ASSERT_TRUE(QVSCoreData::setup().ok());
    auto m = QVSCoreData::socialDefaultContext()->insert(QVSMessage::kEntityName);
    ASSERT_TRUE(m->set("type", "rich").ok());
    struct Case {
        const char* url;
        bool loads;
    };
    // A page that has no cached copy is loaded straight from its address, and then the scheme
    // decides: http and https load, while file and javascript leave the web view empty.
    const Case cases[] = {
        {"https://elsewhere.test/page.html", true},
        {"http://elsewhere.test/page.html", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ASSERT_TRUE(m->set("contentUrl", c.url).ok());
        QVSMessage message(m);
        EXPECT_FALSE(message.contentPath()) << "only the ad content host's pages are cached";
        // Here auto makes a copy of the load list. The banner is a temporary and may be gone at
        // the end of the statement, which would leave a reference dangling.
        auto loads = QVSBannerView::bannerWithMessage(message)->webView()->webView()->loads();
        EXPECT_EQ(loads.size(), c.loads ? 1u : 0u);
    }
}

TEST_F(SocialAds, AFirstShowingIsUnmarkedWhenTheServerAnswersWithoutTheMessage) {
    peer->setMessages(R"([{"id": 5, "type": "alert", "text": "Five",
        "display_after_launch": true}])");
    struct Case {
        const char* name;
        PeerReply reply;
    };
    // The message is shown in both cases, but marking it needs a reply that contains it. An empty
    // payload and a failed request both leave it unmarked.
    const Case cases[] = {
        {"reply without message", PeerReply::json(R"({"status": 0, "payload": {}})")},
        {"failed request", PeerReply::text("down", 500)},
    };
    registerDevice();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer->script("message/5", c.reply, 1);
        QVSAds::resetAds();
        launch();
        ASSERT_TRUE(waitFor([] { return !ui::AlertView::visibleAlerts().empty(); }));
        auto alerts = ui::AlertView::visibleAlerts();
        EXPECT_EQ(alerts.back()->message(), "Five");
        // Unmarked means that it may be shown again, and the second case depends on that, since it
        // launches with the same message.
        EXPECT_FALSE(QVSMessage::messageWithId(5).isPresented());
        for (const auto& alert : alerts) alert->clickButtonAtIndex(0);
        base::RunLoop::main().advance(1);
    }
}

TEST_F(SocialAds, BannerPagesUseOnlyTheEscapedField) {
    struct Case {
        const char* page;
        const char* shown;
    };
    // One form is filled in, the plain double brace, and its value is escaped. A page with a tag
    // that would write the value raw, change the delimiters or leave a section open comes back
    // exactly as it was. White space inside such a tag must not hide it, as the rows with line
    // breaks and tabs check.
    const Case cases[] = {
        {"<a href=\"{{target_url}}\">", "<a href=\"https://t.test/?q=&lt;x&gt;\">"},
        {"<a href=\"{{{target_url}}}\">", "<a href=\"{{{target_url}}}\">"},
        {"<a href=\"{{& target_url}}\">", "<a href=\"{{& target_url}}\">"},
        {"{{=<% %>=}}<%{target_url}%>", "{{=<% %>=}}<%{target_url}%>"},
        // The engine trims any white space around a tag's text.
        {"<a href=\"{{\n&target_url}}\">", "<a href=\"{{\n&target_url}}\">"},
        {"{{ =<% %>= }}<%#target_url%><%&target_url%><%/target_url%>",
         "{{ =<% %>= }}<%#target_url%><%&target_url%><%/target_url%>"},
        {"{{\r\n=<% %>=\t}}<%target_url%>", "{{\r\n=<% %>=\t}}<%target_url%>"},
        {"{{#broken}}", "{{#broken}}"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(QVSBannerView::renderPage(c.page, "https://t.test/?q=<x>"), c.shown);
    }
}

// A depth of 1 gives an opening section tag, <b>, the field, </b> and the closing tag. The space
// argument goes right after the opening braces, where the engine skips it, so the depth must be
// counted despite it.
std::string nestedSections(int depth, const std::string& space = " ") {
    std::string page;
    for (int i = 0; i < depth; ++i) page += "{{" + space + "#target_url}}<b>";
    page += "{{target_url}}";
    for (int i = 0; i < depth; ++i) page += "</b>{{" + space + "/target_url}}";
    return page;
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Pages that would cost the template engine memory or time beyond all proportion show nothing.
TEST_F(SocialAds, BannerPagesBeyondTheLimitsShowNothing) {
    // The address is 105 characters long, 15 and then 90 times "u", and none of them needs
    // escaping. That makes the output sizes below easy to work out.
    const std::string url = "https://t.test/" + std::string(90, 'u');
    struct Case {
        const char* name;
        std::string page;
        bool shown;
    };
    // Rows come in pairs on both sides of a limit, such as 16 and 17 sections. For the output,
    // 60000 fields of 105 characters make 6.3 million, beyond 4 MB, from a page of only 840000
    // bytes, so the page limit does not catch it. With 20000 fields the output is 2.1 million. The
    // spaces that are too many beside a field are harmless without one.
    const Case cases[] = {
        {"16 sections deep", nestedSections(16), true},
        {"17 sections deep", nestedSections(17), false},
        {"8000 sections deep", nestedSections(8000), false},
        {"17 deep, opened after a new line", nestedSections(17, "\n"), false},
        {"17 deep, opened after a vertical tab", nestedSections(17, "\v"), false},
        {"17 deep, opened after a form feed", nestedSections(17, "\f\r\n"), false},
        {"17 deep, inverted", repeated("{{^missing}}", 17) + repeated("{{/missing}}", 17), false},
        {"spaces beyond the parts the engine may build",
         std::string(QVSBannerView::kMaxTemplateParts, ' ') + "{{target_url}}", false},
        {"words beyond the parts the engine may build",
         repeated("a\n", QVSBannerView::kMaxTemplateParts / 2) + "{{target_url}}", false},
        {"as many spaces without a field", std::string(QVSBannerView::kMaxTemplateParts, ' '),
         true},
        {"over 1 MB", std::string(QVSBannerView::kMaxPageBytes + 1, 'p'), false},
        {"output over 4 MB", repeated("{{target_url}}", 60000), false},
        {"output under 4 MB", repeated("{{target_url}}", 20000), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rendered = QVSBannerView::renderPage(c.page, url);
        // An empty result means that the page was refused, which differs from a page returned
        // unchanged.
        EXPECT_EQ(rendered.has_value(), c.shown);
        if (rendered) {
            EXPECT_LE(rendered->size(), QVSBannerView::kMaxRenderedBytes);
        }
    }
    // The deepest page allowed must really be rendered, with the address in its innermost section,
    // and not just returned as it came.
    EXPECT_NE(QVSBannerView::renderPage(nestedSections(16), url)->find(url), std::string::npos);
}

// The banner covers the application frame, under the status bar; on a tablet its 540 x 620 page
// lies in the middle, and a turn of the device tells the page and lays the banner out again.
TEST_F(SocialAds, ABannerCoversTheApplicationFrameAndFollowsTheDeviceTurning) {
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        if (pad) ui::Device::current().setPad();
        auto banner = QVSBannerView::create();
        banner->show();
        base::RunLoop::main().advance(QVSBannerView::kFadeDuration);
        ASSERT_EQ(banner->window(), window) << "the application's first window";
        using O = ui::InterfaceOrientation;
        for (unsigned orientation : {O::Portrait, O::LandscapeLeft, O::Portrait}) {
            SCOPED_TRACE(orientation);
            // The first round finds the banner upright already and checks it as first shown. The
            // next two turn the device to landscape and back, and the clock has to move by the
            // rotation's length before the new layout can be checked.
            if (orientation != banner->orientation()) {
                window->rotate();
                base::RunLoop::main().advance(ui::Window::kRotationDuration);
            }
            const gfx::Rect frame = ui::Application::shared().applicationFrame();
            EXPECT_EQ(frame.y(), 20);
            EXPECT_EQ(banner->frame(), frame);
            EXPECT_EQ(banner->orientation(), orientation);
            // The page's frame is in the banner's coordinates, so its centre is compared with that
            // of the banner's bounds and not of its frame, which starts 20 points down.
            const gfx::Rect page = banner->webView()->frame();
            EXPECT_EQ(page.size, pad ? gfx::Size(540, 620) : frame.size);
            EXPECT_EQ(page.center(), banner->bounds().center());
        }
        const auto& scripts = banner->webView()->webView()->scripts();
        // Three orientations mean two turns. The one to landscape sets the attribute and the one
        // back removes it, once each, so the first showing runs neither script.
        EXPECT_EQ(std::count(scripts.begin(), scripts.end(),
                             "document.body.setAttribute('orientation', 90);"),
                  1);
        EXPECT_EQ(std::count(scripts.begin(), scripts.end(),
                             "document.body.removeAttribute('orientation');"),
                  1);
        banner->dismiss(false);
        base::RunLoop::main().advance(1);
    }
}

TEST_F(SocialAds, ATappedLinkIsAnnouncedHandedOnAndFadesTheBannerOut) {
    auto banner = QVSBannerView::create();
    banner->show();
    base::RunLoop::main().advance(QVSBannerView::kFadeDuration);
    EXPECT_DOUBLE_EQ(banner->alpha(), 1);
    std::string announced;
    auto observer = base::NotificationCenter::defaultCenter().addObserver(
        kQVSBannerViewWillStartLoadRequestURLNotification,
        [&](const base::Notification& n) { announced = n.userInfo["requestURL"].stringValue(); });
    // The false tells the web view not to follow the link itself. The banner has already announced
    // the address and handed it to the system when the call returns.
    EXPECT_FALSE(banner->webView()->webView()->clickLink("https://example.test/page"));
    EXPECT_EQ(announced, "https://example.test/page");
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "https://example.test/page");
    // The banner is still in the window right after the tap and leaves it when the fade has ended.
    EXPECT_EQ(banner->superview(), window);
    base::RunLoop::main().advance(QVSBannerView::kFadeDuration);
    EXPECT_EQ(banner->superview(), nullptr);
}

TEST_F(SocialAds, StoreLinksOpenTheProductPageAndOthersGoToTheSystem) {
    struct Case {
        const char* url;
        std::optional<std::string> item;
    };
    // The rows fix the shape of a store link: six digits are enough and five are not, a country
    // part has two letters and not three, a query may follow the number but no further path, and
    // ftp is not taken.
    const Case cases[] = {
        {"itms-apps://itunes.apple.com/app/id123456789", "123456789"},
        {"https://itunes.apple.com/us/app/id123456?mt=8", "123456"},
        {"https://itunes.apple.com/app/id12345", std::nullopt},
        {"https://itunes.apple.com/usa/app/id123456", std::nullopt},
        {"https://itunes.apple.com/app/id123456/more", std::nullopt},
        {"ftp://itunes.apple.com/app/id123456", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(QVSAds::storeItemIdentifier(c.url), c.item);
    }
    QVSAds::ads()->handleTargetURL("https://itunes.apple.com/app/id123456789");
    auto page =
        std::dynamic_pointer_cast<ui::StoreProductViewController>(root->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->productIdentifier(), "123456789");
    // A second store link while the page is up presents nothing more.
    QVSAds::ads()->handleTargetURL("https://itunes.apple.com/app/id987654321");
    // The first page stays up and presents nothing itself, so the second link is not stacked on
    // top of it.
    EXPECT_EQ(page->presentedViewController(), nullptr);
}

TEST_F(SocialAds, AdsServerLinksAreFollowedOneHopAtATimeAndCapped) {
    // Links the social servers' patterns take ("complaint") are requested, not opened.
    const std::string base = "https://" + peer->hostWithPort(SocialPeer::kSocialHost) + "/api/v2/";
    // The chain goes from go/1 to go/2 and from there to a store page, while the loop link leads
    // back to itself without end.
    peer->script("complaint/go/1", PeerReply::redirect(base + "complaint/go/2"));
    peer->script("complaint/go/2", PeerReply::redirect("https://itunes.apple.com/app/id123456789"));
    peer->script("complaint/loop", PeerReply::redirect(base + "complaint/loop"));
    QVSAds::ads()->handleTargetURL(base + "complaint/go/1");
    ASSERT_TRUE(waitFor([&] { return root->presentedViewController() != nullptr; }));
    EXPECT_EQ(countRequests(*peer, "complaint/go/2"), 1);

    // The loop ends when the last hop's answer is dropped, which the log tells.
    struct DroppedLink : base::log::Sink {
        void write(const base::log::Record& record) override {
            if (record.message.find("link dropped after") != std::string::npos) seen = true;
        }
        // Atomic because a record may be written on another thread than the one whose wait reads
        // the flag.
        std::atomic<bool> seen{false};
    };
    auto dropped = std::make_shared<DroppedLink>();
    base::log::addSink(dropped);
    QVSAds::ads()->handleTargetURL(base + "complaint/loop");
    // EXPECT and not ASSERT, so that the sink is still removed when the wait fails.
    EXPECT_TRUE(waitFor([&] { return dropped->seen.load(); }));
    base::log::removeSink(dropped);
    // The first request counts as a hop, so the requests for the loop equal the limit exactly.
    EXPECT_EQ(countRequests(*peer, "complaint/loop"), QVSAds::kMaxRedirectHops);
}

TEST_F(SocialAds, TrackerLinksFollowTheConfiguredHosts) {
    struct Case {
        const char* url;
        bool tracker;
    };
    // The click host needs digits after "ad", the path /serve and real dots, and upper case makes
    // no difference. The link host takes other paths but must match to its end, so a longer name
    // that starts with it is refused. Both need http or https.
    const Case defaults[] = {
        {"http://ad12.clicks.halvio.test/serve?c=1", true},
        {"https://AD1.Clicks.Halvio.Test/serve", true},
        {"https://ad.clicks.halvio.test/serve", false},
        {"https://ad1.clicks.halvio.test/other", false},
        {"https://ad1.clicksxhalvio.test/serve", false},
        {"https://go.links.halvio.test/x", true},
        {"https://go.links.halvio.test.example/x", false},
        {"ftp://go.links.halvio.test/x", false},
    };
    for (const auto& c : defaults) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(QVSAds::isTrackerURL(c.url), c.tracker);
    }

    // A click tracker of our own: its numbered host redirects to a store page.
    auto tracker = peers::HttpPeer::startHttp();
    ASSERT_TRUE(tracker);
    tracker->route("GET", "/serve*",
                   PeerReply::redirect("https://itunes.apple.com/app/id123456789"));
    tracker->route("GET", "/hop*", PeerReply::redirect("https://itunes.apple.com/app/id123456789"));
    const std::string port = std::to_string(tracker->port());
    // These names are made up, so both are resolved to the local machine, where the tracker's port
    // answers.
    for (const char* host : {"ad3.clicks.corvana.test", "go.corvana.test"})
        net::NetworkSettings::addResolveOverride({host, tracker->port(), "127.0.0.1"});
    const std::string click = "http://ad3.clicks.corvana.test:" + port + "/serve?c=7";
    const std::string link = "http://go.corvana.test:" + port + "/hop/1";
    // Before the variables are set, neither of the two hosts counts as a tracker.
    EXPECT_FALSE(QVSAds::isTrackerURL(click));
    EXPECT_FALSE(QVSAds::isTrackerURL(link));

    ::setenv("CORVANA_ADS_CLICK_DOMAIN", ("clicks.corvana.test:" + port).c_str(), 1);
    ::setenv("CORVANA_ADS_LINK_HOST", ("go.corvana.test:" + port).c_str(), 1);
    // The configured domain replaces the default one and does not add to it. It also takes effect
    // after earlier calls, so the setting is not fixed at first use.
    EXPECT_FALSE(QVSAds::isTrackerURL("http://ad1.clicks.halvio.test/serve"));
    for (const auto& url : {click, link}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(QVSAds::isTrackerURL(url));
        QVSAds::ads()->handleTargetURL(url);
        ASSERT_TRUE(waitFor([&] { return root->presentedViewController() != nullptr; }));
        // The page must be dismissed before the second round, because a store link presents
        // nothing while a product page is up, and the wait above would also be met by the old
        // page.
        root->dismissViewControllerAnimated(false);
        base::RunLoop::main().advance(1);
    }
    // One request for each link followed. Asking whether an address is a tracker sends nothing.
    EXPECT_EQ(tracker->requestCount(), 2u);
}

}  // namespace
