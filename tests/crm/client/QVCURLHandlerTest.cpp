/*
 * Drives QVCURLHandler against a loopback HTTP server that plays the redirector, and watches where
 * a link ends up: on a store page over the root controller, or in the shared application's list of
 * opened links. The fixture first registers a pattern that makes the server's /hop/ links tracking
 * links, since a link that matches no pattern is opened without a request. The handler, the
 * manager and the application are shared by the whole process, so the handler is reset after each
 * test. Much of the work happens on later run loop turns, so tests turn the loop before they look
 * at the outcome.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCURLHandler.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/StoreProductViewController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Waiting.h"
#include "toolkit/HttpPeer.h"

namespace {

constexpr const char* kStoreLink = "https://itunes.apple.com/us/app/id1234567?mt=8";

// A loopback redirector: /hop/N answers with a redirect to the next link of its chain.
class URLHandler : public ::testing::Test {
  protected:
    // The pattern contains the server's port, so the server has to be running before the record
    // can be built.
    void SetUp() override {
        peer = peers::HttpPeer::startHttp();
        ASSERT_TRUE(peer);
        // Links to the redirector are tracking links.
        manager = QVCBaseManager::defaultManager();
        auto record = std::make_shared<QVCSetting>(
            "r", base::Value::dictionary(
                     {{"type", "redirects"},
                      {"patterns", base::Value::array({"^http://127\\.0\\.0\\.1:" +
                                                       std::to_string(peer->port()) + "/hop/"})}}));
        manager->updateRedirectsWithSettings({record});
        auto& app = ui::Application::shared();
        // The application now accepts both schemes, so links handed to the system are taken
        // without leaving the process.
        app.registerURLScheme("https", [](const std::string&) { return true; });
        app.registerURLScheme("other", [](const std::string&) { return true; });
        // The store page needs a controller to appear over, so a key window with a root is set up
        // for it.
        window = std::make_shared<ui::Window>();
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // The open-page state is static. Left set, it would make the handler drop the links of the
    // next test.
    void TearDown() override { QVCURLHandler::reset(); }

    std::string hop(int n) const { return peer->baseUrl() + "/hop/" + std::to_string(n); }
    // Null when nothing is presented over the root, and also when what is presented is not a store
    // page.
    std::shared_ptr<ui::StoreProductViewController> storePage() const {
        return std::dynamic_pointer_cast<ui::StoreProductViewController>(
            root->presentedViewController());
    }
    // Waits until at least this many requests arrived and the store state is cleared. It accepts
    // more than asked for, so callers compare the exact count afterwards.
    bool settled(std::size_t requests) {
        return testsupport::runUntilMovingTheClock(
            [&] { return peer->requestCount() >= requests && !QVCURLHandler::appPageIsOpened(); },
            3);
    }

    std::unique_ptr<peers::HttpPeer> peer;
    std::shared_ptr<QVCBaseManager> manager;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

// The chain costs two requests, one for each hop; the store link at its end is recognised from the
// redirect and not fetched.
TEST_F(URLHandler, TwoHopsToAStoreLinkPresentTheStorePageOnce) {
    peer->route("GET", "/hop/1", peers::PeerReply::redirect(hop(2)));
    peer->route("GET", "/hop/2", peers::PeerReply::redirect(kStoreLink));
    QVCURLHandler::resolveRedirectsAndOpenWithUrl(hop(1), true);
    // The state is set as soon as the call is made, before any hop is answered, so a second link
    // cannot slip in while the first is being resolved.
    EXPECT_TRUE(QVCURLHandler::appPageIsOpened());
    ASSERT_TRUE(testsupport::runUntilMovingTheClock([&] { return storePage() != nullptr; }));
    EXPECT_EQ(peer->requestCount(), 2u);
    EXPECT_EQ(storePage()->productIdentifier(), "1234567");

    // While it is up, links are dropped, whatever their flag.
    const auto opened = ui::Application::shared().openedURLs().size();
    QVCURLHandler::resolveRedirectsAndOpenWithUrl("other://x", false);
    QVCURLHandler::resolveRedirectsAndOpenWithUrl(hop(1), true);
    // Links open on a later turn, so without this one the two checks below would pass even if the
    // links had not been dropped.
    base::RunLoop::main().runPending();
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), opened);
    EXPECT_EQ(peer->requestCount(), 2u);

    // Closed: links work again.
    storePage()->done();
    // Moves the clock on so that closing can finish before the state is checked.
    base::RunLoop::main().advance(1);
    EXPECT_FALSE(QVCURLHandler::appPageIsOpened());
    EXPECT_FALSE(storePage());
    QVCURLHandler::resolveRedirectsAndOpenWithUrl("other://x", false);
    base::RunLoop::main().runPending();
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "other://x");
}

TEST_F(URLHandler, SameChainForTheSystemOpensTheStoreLinkThere) {
    peer->route("GET", "/hop/1", peers::PeerReply::redirect(hop(2)));
    peer->route("GET", "/hop/2", peers::PeerReply::redirect(kStoreLink));
    QVCURLHandler::resolveRedirectsAndOpenWithUrl(hop(1), false);
    // With the flag false the store state is never claimed, so other links are not held up while
    // this one resolves.
    EXPECT_FALSE(QVCURLHandler::appPageIsOpened());
    ASSERT_TRUE(testsupport::runUntilMovingTheClock([&] {
        const auto& opened = ui::Application::shared().openedURLs();
        return !opened.empty() && opened.back() == kStoreLink;
    }));
    EXPECT_FALSE(storePage());
}

// The list is checked before and after the turn: the link must not open inside the call itself,
// even though there is nothing to resolve.
TEST_F(URLHandler, LinkMatchingNoPatternOpensAfterOneTurnWithoutARequest) {
    QVCURLHandler::resolveRedirectsAndOpenWithUrl("other://page", false);
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
    base::RunLoop::main().runPending();
    ASSERT_EQ(ui::Application::shared().openedURLs().size(), 1u);
    EXPECT_EQ(ui::Application::shared().openedURLs()[0], "other://page");
    EXPECT_EQ(peer->requestCount(), 0u);
}

// Four ways for a chain to fail: a link redirecting to itself, which stops after kMaxRedirectHops
// requests, a plain page, a 302 without a target, and a server error. All are asked for as store
// links, so the state set at the start has to be cleared again, or later links would be dropped.
TEST_F(URLHandler, BrokenChainsOpenNothingAndClearTheStoreState) {
    peer->route("GET", "/hop/loop", peers::PeerReply::redirect(peer->baseUrl() + "/hop/loop"));
    peer->route("GET", "/hop/text", peers::PeerReply::text("hello"));
    peer->route("GET", "/hop/nolocation", peers::PeerReply::text("", 302));
    peer->route("GET", "/hop/error", peers::PeerReply::text("", 500));
    const struct {
        const char* path;
        std::size_t requests;
    } cases[] = {
        {"/hop/loop", QVCURLHandler::kMaxRedirectHops},
        {"/hop/text", 1},
        {"/hop/nolocation", 1},
        {"/hop/error", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Counts start from zero for each row, as one server serves them all.
        peer->clearRequests();
        QVCURLHandler::resolveRedirectsAndOpenWithUrl(peer->baseUrl() + c.path, true);
        EXPECT_TRUE(settled(c.requests));
        // One more turn gives a late request or opening the chance to show up before the exact
        // checks.
        base::RunLoop::main().runPending();
        EXPECT_EQ(peer->requestCount(), c.requests);
        EXPECT_FALSE(QVCURLHandler::appPageIsOpened());
        EXPECT_FALSE(storePage());
        EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
    }
}

// If the empty link kept the store state set, the second link would be dropped and the wait for
// its page would run out.
TEST_F(URLHandler, AnEmptyStoreLinkLeavesTheNextOneFree) {
    QVCURLHandler::resolveRedirectsAndOpenWithUrl("", true);
    base::RunLoop::main().runPending();
    EXPECT_FALSE(QVCURLHandler::appPageIsOpened());
    QVCURLHandler::resolveRedirectsAndOpenWithUrl(kStoreLink, true);
    ASSERT_TRUE(testsupport::runUntilMovingTheClock([&] { return storePage() != nullptr; }));
    EXPECT_EQ(storePage()->productIdentifier(), "1234567");
}

TEST_F(URLHandler, StoreLinks) {
    // An id needs at least six digits and must end the path, though a query may follow: "id123456"
    // is accepted, "id12345" and "id1234567/more" are not. The host and the scheme must fit as
    // well.
    const struct {
        const char* url;
        std::optional<std::string> id;
    } cases[] = {
        {"https://itunes.apple.com/us/app/id1234567?mt=8", "1234567"},
        {"itms-apps://itunes.apple.com/app/id123456", "123456"},
        {"https://itunes.apple.com/app/id12345", std::nullopt},
        {"https://itunes.apple.com/app/id1234567/more", std::nullopt},
        {"https://elsewhere.test/app/id1234567", std::nullopt},
        {"ftp://itunes.apple.com/app/id1234567", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(QVCURLHandler::storeItemIdentifier(c.url), c.id);
    }
    // A five-digit id goes to the system even when the store page was asked for.
    QVCURLHandler::openAppPageIfPossibleWithURL(
        std::string("https://itunes.apple.com/app/id12345"));
    EXPECT_FALSE(QVCURLHandler::appPageIsOpened());
    EXPECT_EQ(ui::Application::shared().openedURLs().back(),
              "https://itunes.apple.com/app/id12345");
}

// The store page goes over the application delegate's window when it keeps one, whatever
// window is key.
TEST_F(URLHandler, StorePageGoesOverTheDelegatesWindow) {
    // A delegate that keeps its own window, which is different from the fixture's key window.
    struct Delegate : ui::ApplicationDelegate {
        std::shared_ptr<ui::Window> main;
        std::shared_ptr<ui::Window> window() const override { return main; }
    };
    auto& app = ui::Application::shared();
    auto delegate = std::make_shared<Delegate>();
    delegate->main = std::make_shared<ui::Window>();
    auto mainRoot = std::make_shared<ui::ViewController>();
    delegate->main->setRootViewController(mainRoot);
    auto before = app.delegate();
    app.setDelegate(delegate);
    QVCURLHandler::openAppPageIfPossibleWithURL(std::string(kStoreLink));
    // The delegate matters just during the call, so the old one goes back at once and the shared
    // application is left as it was. The page must therefore be presented inside the call, with no
    // run loop turn.
    app.setDelegate(before);
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::StoreProductViewController>(
        mainRoot->presentedViewController()));
    EXPECT_FALSE(storePage());  // not over the key window
}

// The page shown here was not opened by the handler, so its own state says nothing about it. The
// handler has to notice the presented controller, and then neither shows a second page nor sends
// the link to the system.
TEST_F(URLHandler, StorePageAlreadyUpFromElsewhereOpensNothing) {
    root->presentViewController(std::make_shared<ui::StoreProductViewController>(), false);
    QVCURLHandler::openAppPageIfPossibleWithURL(std::string(kStoreLink));
    EXPECT_FALSE(QVCURLHandler::appPageIsOpened());
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
}

TEST_F(URLHandler, ServerPatternsRunSafelyAndTheAdsPatternsStillApply) {
    // One pattern that does not compile, one that backtracking engines take ages over.
    auto record = std::make_shared<QVCSetting>(
        "r", base::Value::dictionary({{"type", "redirects"},
                                      {"patterns", base::Value::array({"([unclosed", "(a+)+$"})}}));
    // Replaces the fixture's pattern. The broken pattern must not stop the other from being used.
    manager->updateRedirectsWithSettings({record});
    std::optional<std::string> final;
    // Forty letters can be split among the nested repeats in 2 to the 39th ways, and the final "!"
    // makes all of them fail. The link therefore matches nothing and has to come back unchanged.
    QVCURLHandler::resolveRedirectsWithUrl(
        "other://" + std::string(40, 'a') + "!",
        [&](const std::optional<std::string>& url) { final = url; });
    base::RunLoop::main().runPending();
    EXPECT_EQ(final, "other://" + std::string(40, 'a') + "!");

    // Ads server links are tracking links whatever the server's patterns.
    const struct {
        const char* url;
        bool tracked;
    } links[] = {
        {"http://ads.halvio.test/click?x=1", true},
        {"https://ads-qa.corvana.test/c", true},
        {"https://ads.elsewhere.test/c", false},
        {"https://aaaa.test/", false},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.url);
        EXPECT_EQ(QVCURLHandler::isTrackingLink(link.url), link.tracked);
    }

    // Without a block nothing happens; without a link the block hears nothing at once.
    EXPECT_FALSE(QVCURLHandler::resolveRedirectsWithUrl(std::string("x://y"), nullptr));
    // Becomes true only if the block runs with an empty value. No run loop turn follows, so it has
    // to run inside the call.
    bool called = false;
    QVCURLHandler::resolveRedirectsWithUrl(
        std::nullopt, [&](const std::optional<std::string>& url) { called = !url; });
    EXPECT_TRUE(called);
}

}  // namespace
