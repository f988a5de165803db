/*
 * Drives banner, page and rate offers through a fake CRM server and a simulated UI, checking what
 * appears on screen and what is reported back. Offer records go in as a settings reply, a
 * checkpoint or a sync has the manager take them up, and the checks read the window's subviews,
 * the web view's loads and the events and attributes the server received. Fades, rotations and
 * time-outs run on the main run loop, so a test advances it before looking at their outcome, and
 * settles the server before looking at what was sent. Some tests build a banner directly and watch
 * it through a recording delegate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CrmOfferFixture.h"
#include "crm/client/QVCBannerView.h"
#include "crm/client/QVCPageOffer.h"
#include "crm/client/QVCRateOffer.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/TransitionQueue.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "toolkit/HttpPeer.h"

using namespace crmtest;

namespace {

// Records what a banner reports.
class RecordingDelegate : public QVCBannerViewDelegate {
  public:
    bool handlesURLs() const override { return handles; }
    void bannerViewHandleURL(QVCBannerView&, const std::string& url) override {
        calls.push_back("handle " + url);
    }
    void bannerViewWillShow(QVCBannerView&) override { calls.push_back("show"); }
    void bannerViewDidCancel(QVCBannerView&) override { calls.push_back("cancel"); }
    void bannerViewDidClose(QVCBannerView&) override { calls.push_back("close"); }

    // The answer of handlesURLs. While it is true, followed links come to this delegate; LinkRules
    // sets it to false to see them left to the page.
    bool handles = true;
    // Callbacks in the order they came, so comparing the whole list checks the order too.
    std::vector<std::string> calls;
};

// Adds a key window for banners to appear in to the manager and server of the base fixture. The
// helpers read live state, so their answers depend on how far the run loop and the server have
// been driven.
class Banners : public CrmOfferFixture {
  protected:
    // The base fixture comes first. The https handler answers true, so that a followed https link
    // can be opened and then be found in openedURLs.
    void SetUp() override {
        CrmOfferFixture::SetUp();
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->makeKeyAndVisible();
        ui::Application::shared().registerURLScheme("https",
                                                    [](const std::string&) { return true; });
    }
    // Searches the window's direct subviews by type and returns the first banner. Null is how the
    // tests see that no banner is up, or that a closed one has left the window.
    std::shared_ptr<QVCBannerView> shownBanner() const {
        for (const auto& view : window->subviews())
            if (auto banner = std::dynamic_pointer_cast<QVCBannerView>(view)) return banner;
        return nullptr;
    }
    // The checkpoint runs against a settings reply with the records.
    void checkpoint(const std::vector<OfferRecord>& records) {
        // The reply has to be in place before the checkpoint is processed; settling then carries
        // the exchange to its end before the caller looks at the window.
        answerSettings(records);
        manager->processCheckpoint(QVCBaseManager::kWorkoutFinishedCheckpoint);
        server.settle();
    }
    // Picks the notification states out of the sent attributes and keeps their order. With
    // position 0, rfind can match at the start alone, which makes it a prefix test.
    std::vector<std::string> states() const {
        std::vector<std::string> out;
        for (const auto& a : sentAttributes())
            if (a.rfind("notifications_state", 0) == 0) out.push_back(a);
        return out;
    }

    std::shared_ptr<ui::Window> window;
};

// The extra text is pasted in before the closing brace, so it has to begin with a comma; left
// empty, the object is still complete.
OfferRecord bannerBox(const std::string& extra = {}) {
    return {"page",
            R"({"type":"banner","content":"<a href='https://x.test/'>go</a>")" + extra + "}"};
}

// The container names the id of the bannerBox record, so the two are sent together, and the
// checkpoint is the one that checkpoint() processes. Tests find the offer again under the id b1.
OfferRecord bannerOffer(const std::string& type = "banner_offer", const std::string& extra = {}) {
    return {"b1", R"({"type":")" + type +
                      R"(","container":"page","priority":2,"checkpoint":"workout_finished")" +
                      extra + "}"};
}

TEST_F(Banners, ShownAfterTheCheckpointFadingIn) {
    checkpoint({bannerBox(), bannerOffer()});
    auto banner = shownBanner();
    ASSERT_TRUE(banner);
    ASSERT_EQ(banner->webView()->loads().size(), 1u);
    EXPECT_EQ(banner->webView()->loads()[0].html, "<a href='https://x.test/'>go</a>");
    EXPECT_FALSE(banner->closeButton()->isHidden());
    EXPECT_FALSE(banner->isFullscreenEnabled());
    EXPECT_EQ(ui::View::runningAnimationCount(), 1);
    // The two steps bracket the end of the fade: after 0.29 seconds it still runs, after 0.31 it
    // is over and alpha has reached 1.
    base::RunLoop::main().advance(0.29);
    EXPECT_EQ(ui::View::runningAnimationCount(), 1);
    base::RunLoop::main().advance(0.02);
    EXPECT_EQ(ui::View::runningAnimationCount(), 0);
    EXPECT_DOUBLE_EQ(banner->alpha(), 1);
    EXPECT_EQ(eventIds(), (std::vector<unsigned>{101, 6}));
    auto offer = std::dynamic_pointer_cast<QVCBannerOffer>(manager->offerSettingWithId("b1"));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->currentBannerView(), banner);

    // A second banner for the same offer while the first is up: nothing.
    bool answered = false;
    // The callback has to run before the call returns, as answered is checked without advancing
    // the run loop. A null banner is the refusal.
    offer->getBannerOfferWithCompletion([&](const std::shared_ptr<QVCBannerView>& second) {
        answered = true;
        EXPECT_FALSE(second);
    });
    EXPECT_TRUE(answered);

    // A followed link is a click, opens, and closes the banner.
    EXPECT_FALSE(banner->webView()->clickLink("https://x.test/?offer_track_param=t"));
    // Once closing has run its course, the banner must be gone from the window and from the offer
    // as well, or the offer would still seem to have one up.
    base::RunLoop::main().advance(1);
    EXPECT_FALSE(shownBanner());
    EXPECT_FALSE(offer->currentBannerView());
    // The list is cumulative: 101 and 6 were there after the showing, 102 and 7 come from the
    // click.
    EXPECT_EQ(eventIds(), (std::vector<unsigned>{101, 6, 102, 7}));
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "https://x.test/?offer_track_param=t");
}

// A banner's page does not scroll and its spinner is drawn twice its size; a turn of the device
// tells the page and lays the banner out for the new application frame, the page in its middle.
TEST_F(Banners, FollowTheDeviceTurning) {
    ui::Device::current().setPad();
    // SetUp sized the window for the device as it was then, so it has to follow the change to a
    // pad by hand.
    window->setFrame(ui::Device::current().screenBounds());
    checkpoint({bannerBox(), bannerOffer()});
    auto banner = shownBanner();
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->webView()->isScrollEnabled());
    EXPECT_EQ(banner->activityView()->transform(), gfx::AffineTransform::makeScale(2, 2));
    using O = ui::InterfaceOrientation;
    for (unsigned orientation : {O::Portrait, O::LandscapeLeft, O::Portrait}) {
        SCOPED_TRACE(orientation);
        // The first pass finds the banner in portrait already and turns nothing; the other two
        // turn it to landscape and back. Hence each script is expected exactly once below, with
        // none for the initial layout.
        if (orientation != banner->orientation()) {
            window->rotate();
            base::RunLoop::main().advance(ui::Window::kRotationDuration);
        }
        EXPECT_EQ(banner->orientation(), orientation);
        EXPECT_EQ(banner->frame(), ui::Application::shared().applicationFrame());
        EXPECT_EQ(banner->mainView()->frame().size, gfx::Size(540, 620));
        EXPECT_EQ(banner->mainView()->frame().center(), banner->bounds().center());
    }
    const auto& scripts = banner->webView()->scripts();
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), QVCBannerView::kLandscapeScript), 1);
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), QVCBannerView::kPortraitScript), 1);
}

TEST_F(Banners, ComeOverAScreenAskedForBeforeThemThatWaitsForATransition) {
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    base::RunLoop::main().advance(1);
    // A pop runs; the screen presented at its end waits for it, and the banner comes meanwhile.
    ui::TransitionQueue::begin();
    auto screen = std::make_shared<ui::ViewController>();
    root->presentViewController(screen, true);
    checkpoint({bannerBox(), bannerOffer()});
    // The server has settled, so the offer had its chance to show; the open transition is what
    // holds the banner back.
    EXPECT_FALSE(shownBanner());
    ui::TransitionQueue::end();
    base::RunLoop::main().advance(1);
    auto banner = shownBanner();
    ASSERT_TRUE(banner);
    const auto& views = window->subviews();
    // Position among the window's subviews, where a later view lies in front. A view that is not
    // in the list gives the list's size.
    const auto at = [&](const std::shared_ptr<ui::View>& v) {
        return std::find(views.begin(), views.end(), v) - views.begin();
    };
    // Checked first, because comparing positions says something only if the waiting screen was
    // really presented.
    ASSERT_EQ(screen->view()->window(), window);
    EXPECT_GT(at(banner), at(screen->view()));
}

// Over a screen with a close button of its own, the banner's picture-only close control is
// found by its name, and the terminal's `back` leaves the banner as the close control does.
TEST_F(Banners, TheCloseControlHasANameAndBackClosesTheBanner) {
    // Each command gets its own root, banner and delegate, so both ways of leaving are held to the
    // same list of calls.
    for (const char* command : {"tap Close", "back"}) {
        SCOPED_TRACE(command);
        auto root = std::make_shared<ui::ViewController>();
        auto beneath = ui::Button::create(ui::Button::Type::System, gfx::Rect(10, 40, 80, 30));
        beneath->setTitle("Close", ui::ControlState::Normal);
        // Both buttons go by the name Close. A tap that landed on the one beneath would be counted
        // here, so 0 shows that the banner's control was chosen.
        int beneathTaps = 0;
        beneath->addAction([&](const std::shared_ptr<ui::Control>&) { ++beneathTaps; },
                           ui::ControlEvent::TouchUpInside);
        root->view()->addSubview(beneath);
        window->setRootViewController(root);
        base::RunLoop::main().advance(1);
        auto banner = QVCBannerView::create();
        auto delegate = std::make_shared<RecordingDelegate>();
        banner->setDelegate(delegate);
        banner->loadHtml("<p>Ready?</p>", "file:///tmp/");
        banner->show();
        base::RunLoop::main().advance(1);
        ASSERT_EQ(shownBanner(), banner);
        EXPECT_EQ(banner->closeButton()->accessibilityLabel(), "Close");

        std::ostringstream out;
        ui::TerminalFrontEnd front(out);
        EXPECT_TRUE(front.execute(command)) << out.str();
        base::RunLoop::main().advance(1);
        EXPECT_FALSE(shownBanner()) << out.str();
        // Leaving this way is a cancel, reported before the close. A link handled by the delegate
        // closes the banner without a cancel, as LinkRules shows.
        EXPECT_EQ(delegate->calls, (std::vector<std::string>{"show", "cancel", "close"}));
        EXPECT_EQ(beneathTaps, 0);
    }
}

TEST_F(Banners, ContainerKeysShapeTheBanner) {
    checkpoint(
        {bannerBox(R"(,"native_close":false,"fullscreen":true,"background_color":"#ff0000")"),
         bannerOffer()});
    auto banner = shownBanner();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->closeButton()->isHidden());
    EXPECT_TRUE(banner->isFullscreenEnabled());
    // A fullscreen banner takes the whole screen, where the one in FollowTheDeviceTurning takes
    // the application frame.
    EXPECT_EQ(banner->frame(), ui::Device::current().screenBounds());
    // The colour goes to the web view while the banner itself stays clear. #ff0000 becomes red 1,
    // green 0, blue 0, with an alpha of 1.
    EXPECT_EQ(banner->backgroundColor(), gfx::Color::clear());
    ASSERT_TRUE(banner->webView()->backgroundColor());
    EXPECT_EQ(*banner->webView()->backgroundColor(), gfx::Color(1, 0, 0, 1));
}

TEST_F(Banners, HiddenCloseButtonComesBackWhenThePageCannotLoad) {
    // A page whose picture comes slower than the banner waits.
    auto slow = peers::HttpPeer::startHttp();
    auto late = peers::PeerReply::text("not yet");
    late.delaySeconds = 1;
    slow->route("GET", "/slow.png", late);
    const std::string slowPage = "<p>x</p><img src='" + slow->baseUrl() + "/slow.png'>";
    // One way for a load to end: happen is run right after loadHtml, and closeShown says whether
    // the button must then be visible. The default page serves the rows that do not name one.
    struct Case {
        const char* name;
        std::function<void(QVCBannerView&)> happen;
        bool closeShown;
        std::string page = "<p>x</p>";
    };
    const std::vector<Case> cases = {
        {"load error", [](QVCBannerView& b) { b.webView()->failLoad(base::Error("test", 1)); },
         true},
        {"no load by the time-out",
         [](QVCBannerView&) { base::RunLoop::main().advance(QVCBannerView::kLoadTimeout); }, true,
         slowPage},
        {"loaded in time",
         [](QVCBannerView& b) {
             b.webView()->finishLoad();
             // Running on for the whole time-out shows that it has no effect once the load has
             // finished: the button stays hidden.
             base::RunLoop::main().advance(QVCBannerView::kLoadTimeout);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto banner = QVCBannerView::create();
        // Hides the button up front, so that seeing it later is the result of the load. The banner
        // is not shown in this test, so the time-out has to count from the loading and not from
        // show().
        banner->cancelEnabled(false);
        banner->loadHtml(c.page, "file:///tmp/");
        c.happen(*banner);
        EXPECT_EQ(!banner->closeButton()->isHidden(), c.closeShown);
    }
}

TEST_F(Banners, LinkRules) {
    // One followed link. Here allowed is what clickLink returns, whether the page itself may go to
    // the address, and calls is all the delegate must have heard, the showing included.
    struct Case {
        const char* name;
        std::string url;
        bool delegateHandles;
        bool allowed;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"previous cancels then closes",
         "banner:previous",
         true,
         true,
         {"show", "cancel", "close"}},
        {"another link goes to the delegate, then closes",
         "https://y.test/",
         true,
         false,
         {"show", "handle https://y.test/", "close"}},
        {"a delegate without links leaves them to the page",
         "https://y.test/",
         false,
         true,
         {"show"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto banner = QVCBannerView::create();
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->handles = c.delegateHandles;
        banner->setDelegate(delegate);
        banner->loadHtml("<p>x</p>", "file:///tmp/");
        banner->show();
        EXPECT_EQ(banner->webView()->clickLink(c.url), c.allowed);
        // Compared before the run loop moves on, so cancel and close have to be reported at once
        // and not after a fade.
        EXPECT_EQ(delegate->calls, c.calls);
        base::RunLoop::main().advance(1);
    }
    // A page that moves by itself is not a followed link.
    auto banner = QVCBannerView::create();
    auto delegate = std::make_shared<RecordingDelegate>();
    banner->setDelegate(delegate);
    // Loading a request without a click is let through. This banner was never shown, so the
    // delegate has not even a show to record.
    EXPECT_TRUE(banner->webView()->loadRequest("https://z.test/"));
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(Banners, NotificationsOfferRecordsTheAnswer) {
    struct Case {
        const char* name;
        std::string extra;
        std::function<void(QVCBannerView&)> answer;
        // Two attributes for each showing, the first being the same whatever the answer. An
        // ordinary offer goes from 1 to 2 when closed or 3 when a link is followed; a tutorial
        // goes from 4 to 5 or 6.
        std::vector<std::string> states;
    };
    const std::vector<Case> cases = {
        {"closed",
         "",
         [](QVCBannerView& b) {
             b.closeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
         },
         {"notifications_state=1", "notifications_state=2"}},
        {"a link followed",
         "",
         [](QVCBannerView& b) { (void)b.webView()->clickLink("https://n.test/"); },
         {"notifications_state=1", "notifications_state=3"}},
        {"tutorial closed with previous",
         R"(,"is_tutorial":true)",
         [](QVCBannerView& b) { (void)b.webView()->clickLink("banner:previous"); },
         {"notifications_state=4", "notifications_state=5"}},
        {"tutorial link",
         R"(,"is_tutorial":true)",
         [](QVCBannerView& b) { (void)b.webView()->clickLink("https://n.test/"); },
         {"notifications_state=4", "notifications_state=6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the offer id b1, so its log is removed to keep one case from carrying
        // over into the next.
        base::Status cleared = base::files::removeAll(manager->logDirectory().value() + "/b1.log");
        ASSERT_TRUE(cleared.ok());
        // Without this, states() would also return the attributes sent in the cases before.
        server.received.clear();
        checkpoint({bannerBox(), bannerOffer("notifications_offer", c.extra)});
        auto banner = shownBanner();
        ASSERT_TRUE(banner);
        c.answer(*banner);
        // The closing needs run loop time and the answer has to reach the server, so both are
        // driven on before the checks.
        base::RunLoop::main().advance(1);
        server.settle();
        EXPECT_EQ(states(), c.states);
        EXPECT_FALSE(shownBanner());
    }
}

TEST_F(Banners, PageOfferLinks) {
    sync({{"page", R"({"type":"page","content":"<p>p</p>"})"},
          {"po", R"({"type":"page_offer","container":"page"})"}});
    auto offer = std::dynamic_pointer_cast<QVCPageOffer>(manager->offerSettingWithId("po"));
    ASSERT_TRUE(offer);
    std::shared_ptr<ui::WebView> web;
    // The web view is handed over before the call returns, and web keeps it alive for the clicks
    // that follow.
    offer->getPageOfferWithCompletion([&](const std::shared_ptr<ui::WebView>& w) { web = w; });
    ASSERT_TRUE(web);
    EXPECT_EQ(web->loads().at(0).html, "<p>p</p>");
    // A link into local files leads nowhere: no click, nothing opened.
    EXPECT_FALSE(web->clickLink("file:///tmp/other.html"));
    EXPECT_TRUE(eventIds().empty());
    EXPECT_FALSE(web->clickLink("https://p.test/"));
    EXPECT_EQ(eventIds(), (std::vector<unsigned>{102, 7}));
    EXPECT_TRUE(web->loadRequest("https://p.test/next"));
}

TEST_F(Banners, RateOfferPromptAndLogger) {
    // The container supplies the prompt's texts and the offer its link. force_appstore comes back
    // through forceToAppStore, while shouldReplaceEUtoUSA is true with no key given for it.
    sync(
        {{"rbox", R"J({"type":"qvrate","title":"Like it?","text":"Tell us",)J"
                  R"J("appstore_title":"Store?","force_appstore":false})J"},
         {"r1",
          R"({"type":"rate_offer","container":"rbox","url":"https://rate.test/?offer_track_param=q"})",
          "default", "5"}});
    auto offer = std::dynamic_pointer_cast<QVCRateOffer>(manager->offerSettingWithId("r1"));
    ASSERT_TRUE(offer);
    EXPECT_EQ(manager->menuRateOffer(), offer);
    auto prompt = offer->rate();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->title(), "Like it?");
    EXPECT_EQ(prompt->message(), "Tell us");
    EXPECT_EQ(prompt->appStoreRateRequestTitle(), "Store?");
    EXPECT_FALSE(prompt->forceToAppStore());
    EXPECT_TRUE(prompt->shouldReplaceEUtoUSA());
    EXPECT_EQ(prompt->forceRateUrl(), "https://rate.test/?offer_track_param=q");

    auto logger = prompt->logger();
    ASSERT_TRUE(logger);
    // Drops what the sync left behind, so that the list of events starts with the logger's own.
    server.received.clear();
    logger->logStarRateWithValue(5);
    logger->logAppStoreRateRequestWithResult(true);
    logger->logAppStoreRateClickWithUrl("https://rate.test/?offer_track_param=q");
    logger->logFeedbackFormWithResult(false);
    server.settle();
    // Four logger calls make six events. The store click brings the pair 102 and 7, the same pair
    // a followed link gives in a page offer.
    EXPECT_EQ(eventIds(), (std::vector<unsigned>{200, 201, 102, 7, 202, 203}));
    const auto sent = events();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].params.at("value"), "5");
    // Taken from offer_track_param in the clicked link, which is q here.
    EXPECT_EQ(sent[2].params.at("param"), "q");
    EXPECT_EQ(sent[3].params.at("param"), "5");
    for (const auto& e : sent) EXPECT_EQ(e.settingId, "r1");
    const auto attributes = sentAttributes();
    // These names depend on the version, so the logger's own helper builds them. Searching the
    // list, instead of comparing it whole, leaves room for other attributes.
    const std::string rated = QVCRateLogger::versionAttribute("rated_");
    const std::string complaint = QVCRateLogger::versionAttribute("rate_complaint_");
    EXPECT_NE(std::find(attributes.begin(), attributes.end(), rated), attributes.end());
    EXPECT_NE(std::find(attributes.begin(), attributes.end(), complaint), attributes.end());
    EXPECT_NE(std::find(attributes.begin(), attributes.end(), "clicked_offers=r1"),
              attributes.end());

    // Without a link and a store id there is no prompt.
    sync({{"r2", R"({"type":"rate_offer"})"}});
    auto bare = std::dynamic_pointer_cast<QVCRateOffer>(manager->offerSettingWithId("r2"));
    ASSERT_TRUE(bare);
    // The offer itself exists and rate() is what returns null, so a caller has to check the prompt
    // before using it.
    EXPECT_FALSE(bare->rate());
}

}  // namespace
