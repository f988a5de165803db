/*
 * Checks how an achievement or the app's activity is turned into an Open Graph address and how an
 * achievement is posted to Facebook. The address tests go from an item to its key and value pairs
 * and from these to an escaped URL on the configured host. The posting tests use a recording
 * session in place of the network, run the main loop so that the answers arrive, and then read the
 * recorded calls, tracked events and visible alerts. The last test takes the same path from the
 * popup's share handler.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/achievements/AchivementDO.h"
#include "app/achievements/AchivementInitialization.h"
#include "app/achievements/AchivementSection.h"
#include "app/achievements/DXOpengraphPoster.h"
#include "app/achievements/NewAchivementViewController.h"
#include "app/core/AppSettings.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Model.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/svc/RecordingFacebookSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "qv/QVFacebook.h"

namespace {

class OpenGraph : public ::testing::Test {
  protected:
    void SetUp() override {
        // The final 1 overwrites an existing value, so a host left behind by an earlier test does
        // not last.
        setenv("CORVANA_WEB_CONTENT_HOST", "web.test", 1);
        // The recording session becomes the active one before the Facebook object is set up. The
        // member is declared further down but is built with the fixture, so it already exists
        // here.
        svc::FacebookSession::setActiveSession(session);
        auto facebook = QVFacebook::defaultFacebook();
        // The namespace shows up in the results: in the path of the address, in
        // "dorvex:achievement" and in the graph path "me/dorvex:share".
        facebook->setAppNamespace("dorvex");
        facebook->setAppPermissions({"public_profile", "email", "publish_actions"});
        ui::Application::shared().becomeActive();
        AchivementInitialization::install();
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    }
    // The first item of a kind, with the given title.
    static std::shared_ptr<AchivementDO> item(int kind, const std::string& title = "Done") {
        auto items = AchivementSection::achivementSectionByType(kind).sortedAchivements();
        // Null stands for a section without items. Callers that dereference the result at once
        // rely on the list installed in SetUp.
        if (items.empty()) return nullptr;
        auto item = std::make_shared<AchivementDO>(items.front().object());
        item->setAchivementCompleteText(title);
        return item;
    }
    // The event manager is shared and its list carries over between cases, so callers compare with
    // an earlier count and not with zero.
    static std::size_t sharedEvents() {
        std::size_t n = 0;
        for (const auto& e : DXQVCManager::defaultManager()->trackedEvents())
            if (e.eventId == DXOpengraphPoster::kDXCRMShareAchievementEventId) ++n;
        return n;
    }
    static std::string postedURL(const svc::RecordedCall& graph) {
        return graph.args["parameters"]["achievement"]["url"].stringValue();
    }

    std::shared_ptr<svc::RecordingFacebookSession> session =
        std::make_shared<svc::RecordingFacebookSession>();
};

TEST_F(OpenGraph, AchievementURLCarriesTheItemWithEscapedValues) {
    const auto pairs = DXOpengraphPoster::achievementPairs(*item(0, "A&b c%"));
    const std::string url = DXOpengraphPoster::ogURLFromDictionary(pairs);
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(url.rfind("http://web.test/facebook/dorvex/og.php?action=ach_post&", 0), 0u) << url;
    // The & and % of the title must be escaped: a bare & would end the title and begin a new
    // parameter.
    EXPECT_NE(url.find("&title=A%26b%20c%25"), std::string::npos) << url;
    EXPECT_NE(url.find("&og_obj=dorvex%3Aachievement"), std::string::npos) << url;
    // Reserved characters are escaped and a space becomes %20, not a plus sign. The characters - .
    // _ ~ stay as they are.
    EXPECT_EQ(DXOpengraphPoster::encodeString("!*'()/;:@&=+$,?%#[] -._~"),
              "%21%2A%27%28%29%2F%3B%3A%40%26%3D%2B%24%2C%3F%25%23%5B%5D%20-._~");
}

// The action is second in the input and first in the address. The other pairs keep their order, so
// title still comes before x.
TEST_F(OpenGraph, ActionComesFirstWhateverTheOrder) {
    const DXOpengraphPoster::Pairs pairs = {{"title", "t"}, {"action", "ach_post"}, {"x", "1"}};
    EXPECT_EQ(DXOpengraphPoster::ogURLFromDictionary(pairs),
              "http://web.test/facebook/dorvex/og.php?action=ach_post&title=t&x=1");
}

TEST_F(OpenGraph, AchievementTypeFollowsTheKind) {
    const std::pair<int, const char*> kinds[] = {{0, "regularity"}, {1, "variety"}, {2, "timed"}};
    for (const auto& [kind, type] : kinds) {
        SCOPED_TRACE(type);
        auto achievement = item(kind);
        ASSERT_TRUE(achievement);
        const auto pairs = DXOpengraphPoster::achievementPairs(*achievement);
        ASSERT_GE(pairs.size(), 2u);
        // The type has to be the second pair, directly after the action. The posting tests look
        // for the two side by side in the address.
        EXPECT_EQ(pairs[1].first, "ach_type");
        EXPECT_EQ(pairs[1].second, type);
    }
}

TEST_F(OpenGraph, ActivityLinkWithoutARedirectHasFourPairs) {
    const std::string url = DXOpengraphPoster::shared()->urlForIosActivitySharing().value_or("");
    EXPECT_EQ(url.rfind("http://web.test/facebook/dorvex/og.php?action=share_act&title=", 0), 0u);
    EXPECT_NE(url.find("&lang=en"), std::string::npos) << url;
    // An = inside a value would be written as %3D, so counting the = signs counts the pairs.
    EXPECT_EQ(std::count(url.begin(), url.end(), '='), 4) << "action, title, desc, lang: " << url;
    EXPECT_EQ(url.find("redirect"), std::string::npos);
}

// A web content host that makes no valid address gives no link at all.
TEST_F(OpenGraph, ActivityLinkIsNoneWhenItIsNoValidURL) {
    // A port number is accepted, while a space in the host or a port that is not a number gives no
    // link.
    const std::pair<const char*, bool> hosts[] = {
        {"web.test", true}, {"web.test:8080", true}, {"bad host", false}, {"web.test:port", false}};
    for (const auto& [host, valid] : hosts) {
        SCOPED_TRACE(host);
        // The host is changed after the poster is in use, which works because it is read again
        // when a link is made.
        setenv("CORVANA_WEB_CONTENT_HOST", host, 1);
        EXPECT_EQ(DXOpengraphPoster::shared()->urlForIosActivitySharing().has_value(), valid);
    }
}

TEST_F(OpenGraph, PostingAnAchievement) {
    // The last three fields are the expected numbers of graph calls, newly tracked events and
    // visible alerts.
    struct Case {
        const char* name;
        bool publishHeld;
        bool loginFails;
        bool postFails;
        std::size_t posts, events, alerts;
    };
    const Case cases[] = {
        {"permission held: posts at once", true, false, false, 1, 1, 0},
        {"permission granted first", false, false, false, 1, 1, 0},
        {"authorization failed: no post", false, true, false, 0, 0, 1},
        {"post failed: no event, user told", true, false, true, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session per case drops the recorded calls and prepared failures of the case
        // before. Alerts left open are dismissed for the same reason, as they would add to this
        // case's count.
        session = std::make_shared<svc::RecordingFacebookSession>();
        svc::FacebookSession::setActiveSession(session);
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        const std::size_t eventsBefore = sharedEvents();
        // A session opened with publish_actions can post without asking for more.
        if (c.publishHeld) session->setOpen("token", {"email", "publish_actions"});
        if (c.loginFails) session->setLoginError(base::Error("com.facebook.sdk", 2));
        if (c.postFails)
            session->setGraphAnswer("me/dorvex:share", {}, base::Error("com.facebook.sdk", 5));
        DXOpengraphPoster::shared()->postAchievement(*item(1, "Ten in a row"));
        // The login and the post answer through the run loop, so nothing can be checked before it
        // has moved on.
        base::RunLoop::main().advance(1);
        const auto graphs = session->calls("graph");
        ASSERT_EQ(graphs.size(), c.posts);
        // In the failed post there is one graph call but no event, so sharing is tracked after
        // success and not when the request is sent.
        EXPECT_EQ(sharedEvents() - eventsBefore, c.events);
        EXPECT_EQ(ui::AlertView::visibleAlerts().size(), c.alerts);
        if (c.posts) {
            EXPECT_EQ(graphs[0].args["path"].stringValue(), "me/dorvex:share");
            EXPECT_EQ(graphs[0].args["method"].stringValue(), "POST");
            EXPECT_NE(postedURL(graphs[0]).find("action=ach_post&ach_type=variety"),
                      std::string::npos);
        }
        // The condition groups as (held or login fails) ? 0 : 1. The permission is requested in
        // the second case alone: a session that holds it has no need, and a failed login does not
        // get that far.
        EXPECT_EQ(session->calls("requestPublish").size(), c.publishHeld || c.loginFails ? 0u : 1u);
    }
}

struct PopupDelegate : NewAchivementViewControllerDelegate {
    void newAchivementViewControllerDidClose() override { ++closes; }
    int closes = 0;
};

TEST_F(OpenGraph, ThePopupsShareButtonPostsTheItemOnceAndCloses) {
    // With the permission already held, the post needs no login steps and the test sees the
    // popup's part alone.
    session->setOpen("token", {"email", "publish_actions"});
    auto delegate = std::make_shared<PopupDelegate>();
    auto popup = NewAchivementViewController_iPhone::create(
        NewAchivementViewController::kIPhoneNibName, item(1, "Ten in a row"));
    popup->setDelegate(delegate);
    // Called as the share button would call it: one call both posts the item and tells the
    // delegate once that the popup closes.
    popup->didClose(nullptr);
    base::RunLoop::main().advance(1);
    const auto graphs = session->calls("graph");
    ASSERT_EQ(graphs.size(), 1u);
    EXPECT_NE(postedURL(graphs[0]).find("action=ach_post&ach_type=variety"), std::string::npos);
    EXPECT_EQ(delegate->closes, 1);
}

}  // namespace
