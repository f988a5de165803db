// The rate prompt's alerts, stars and feedback form, driven as a person would, against the store
// lookup peer on the manual clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/svc/RecordingCrashReportService.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "qv/QVEventsLogger.h"
#include "qv/QVRate.h"
#include "qv/QVRateContentView.h"
#include "qv/QVRateFeedbackController.h"
#include "qv/QVRunsCounter.h"
#include "qv/QvTestSupport.h"
#include "store/StoreLookupPeer.h"

namespace {

namespace fs = std::filesystem;

// The package's star images and texts, copied into the test's package.
void copyRateResources(const std::string& root) {
    fs::path resources = CORVANA_RESOURCES_DIR;
    // The folders come first, as copy_file does not create them.
    fs::create_directories(fs::path(root) / "QVRate.bundle");
    fs::create_directories(fs::path(root) / "en.lproj");
    for (const char* file : {"QVRate.bundle/star.png", "QVRate.bundle/star-selected.png",
                             "en.lproj/Localizable_QVRate.strings"}) {
        fs::copy_file(resources / file, fs::path(root) / file,
                      fs::copy_options::overwrite_existing);
    }
}

// Gives the tags of the highlighted stars in row order, 1 for the leftmost, so the result compares
// directly with lists such as {1, 2, 3}.
std::vector<int> litStars(const QVRateContentView& view) {
    std::vector<int> lit;
    for (const auto& star : view.stars())
        if (star->isHighlighted()) lit.push_back(star->tag());
    return lit;
}

// Tags count from 1 and the vector from 0, hence the minus one. The result is in the content
// view's coordinates, the ones its touch methods take. A tag outside the row would read past the
// vector.
gfx::Point centreOfStar(const QVRateContentView& view, int tag) {
    const auto& star = view.stars()[std::size_t(tag - 1)];
    return star->convertPointToView(star->bounds().center(), &view);
}

// Gives each test its own package, lookup peer, recording services and window, and the shared
// QVRate set up on top of them. The recorders let a test read back what was logged or sent.
class QVRatePromptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qvtest::useTestEnvironment();
        bundle_ = std::make_unique<qvtest::TempBundle>("12", "2.1");
        copyRateResources(bundle_->root());
        // The package becomes the main bundle after its resources are copied and before QVRate is
        // first asked for, so texts and stars are found there.
        base::Bundle::setMain(base::Bundle::atPath(bundle_->root()));
        peer_ = peers::StoreLookupPeer::startHttp();
        ASSERT_TRUE(peer_);
        // The peer takes the place of the store's lookup service, so a prompt's request is
        // answered locally.
        setenv("CORVANA_STORE_LOOKUP_URL", peer_->baseUrl().c_str(), 1);
        (void)QVRunsCounter::counter()->updateVersionsAndNumberOfRunsForce(true);
        ga_ = std::make_shared<svc::RecordingGoogleAnalytics>();
        // The recorder is installed before startGA, so that the logger's hits go to it from the
        // start.
        svc::GoogleAnalytics::setShared(ga_);
        QVEventsLogger::logger()->startGA("UA-1-1", 10, false);
        crash_ = std::make_shared<svc::RecordingCrashReportService>();
        svc::CrashReportService::setShared(crash_);
        ui::Device::current().setSystemVersion("7.0");

        window_ = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window_->setRootViewController(std::make_shared<ui::ViewController>());
        window_->makeKeyAndVisible();
        // Fetched last, once the bundle, the services and the key window are in place.
        rate_ = QVRate::sharedInstance();
        rate_->setAppStoreID("123");
    }

    // QVRate, the application and the crash service outlive a test, so they are put back here;
    // otherwise a rating or an opened link would leak into the next one.
    void TearDown() override {
        QVRate::resetForTesting();
        ui::Application::shared().reset();
        svc::CrashReportService::setShared(nullptr);
    }

    // Runs a forced prompt until the star alert is up.
    void promptUntilShown() {
        // Empty until the callback runs, which tells "no answer yet" from an answer of false. The
        // wait ends on either, and the check below then demands true.
        std::optional<bool> result;
        rate_->promptForRatingIfPossibleWithMessage("", true, [&](bool yes) { result = yes; });
        base::RunLoop::main().runUntil([&] { return result.has_value(); }, 10);
        ASSERT_EQ(result, true);
        ASSERT_EQ(ui::CustomAlertView::visibleAlerts().size(), 1u);
    }

    // Looks at the newest alert. Gives null both when no alert is visible and when the alert shows
    // some other kind of content.
    std::shared_ptr<QVRateContentView> shownContent() const {
        auto alerts = ui::CustomAlertView::visibleAlerts();
        if (alerts.empty()) return nullptr;
        return std::dynamic_pointer_cast<QVRateContentView>(alerts.back()->contentView());
    }

    // The form is not presented itself but as the first controller of a navigation controller.
    // Null means that nothing is presented, or something else is.
    std::shared_ptr<QVRateFeedbackController> presentedForm() const {
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
            window_->rootViewController()->presentedViewController());
        if (!nav || nav->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<QVRateFeedbackController>(nav->viewControllers().front());
    }

    // Reads the event label of the newest analytics hit, or an empty string before the first one.
    std::string lastLabel() const {
        return ga_->hits().empty() ? "" : ga_->hits().back().at("&el").stringValue();
    }

    std::unique_ptr<qvtest::TempBundle> bundle_;
    std::unique_ptr<peers::StoreLookupPeer> peer_;
    std::shared_ptr<svc::RecordingGoogleAnalytics> ga_;
    std::shared_ptr<svc::RecordingCrashReportService> crash_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<QVRate> rate_;
    ui::TestDriver driver_;
};

TEST_F(QVRatePromptTest, StarAlertShowsTitleMessageAndStars) {
    promptUntilShown();
    auto content = shownContent();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->titleString(), "Tell Us What You Think");
    EXPECT_EQ(content->messageString(), "Please rate your experience with this app");
    EXPECT_FALSE(content->starsView()->isHidden());
    EXPECT_TRUE(driver_.shows("Not Now"));
    EXPECT_EQ(rate_->alertView(), ui::CustomAlertView::visibleAlerts().back());
}

TEST_F(QVRatePromptTest, NotNowClosesAndChangesNoState) {
    promptUntilShown();
    ASSERT_TRUE(driver_.tap("Not Now"));
    EXPECT_TRUE(ui::CustomAlertView::visibleAlerts().empty());
    EXPECT_FALSE(rate_->alertView());
    EXPECT_FALSE(rate_->ratedThisVersion());
    // Declining leaves the version unrated, but the choice is still logged under the button's
    // text.
    EXPECT_EQ(lastLabel(), "Not Now");
}

TEST_F(QVRatePromptTest, ThreeStarsOpenTheFormAndItsTextGoesToTheService) {
    int posted = 0;
    // Counts the notifications from before the prompt, so one posted too early or twice would be
    // noticed.
    auto observer = base::NotificationCenter::defaultCenter().addObserver(
        QVRateAppDidInternalRateNotification, [&](const base::Notification&) { ++posted; });
    promptUntilShown();
    ASSERT_TRUE(driver_.tap("star 3"));
    // The rating counts from the tap on the star and does not wait for the form to be sent.
    EXPECT_TRUE(rate_->ratedThisVersion());
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(lastLabel(), "star");
    EXPECT_EQ(ga_->hits().back().at("&ev"), base::Value(3));
    EXPECT_TRUE(ui::CustomAlertView::visibleAlerts().empty());
    // The alert is gone at once, but the form is looked for after another second, when its
    // presentation has had time to finish.
    driver_.advance(1);
    auto form = presentedForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(driver_.shows("How can we improve?"));

    ASSERT_TRUE(driver_.type("feedbackTextView", "more yoga"));
    ASSERT_TRUE(driver_.tap("OK"));
    driver_.advance(1);
    EXPECT_FALSE(window_->rootViewController()->presentedViewController());
    // The number of stars goes in front of the text, so the service receives both in one message.
    EXPECT_EQ(crash_->feedbackMessages(), std::vector<std::string>{"3 | more yoga"});
    EXPECT_EQ(lastLabel(), "Send");
    auto thanks = shownContent();
    ASSERT_TRUE(thanks);
    EXPECT_EQ(thanks->titleString(), "Thank you for your feedback!");
    // The thank-you alert uses the same content view as the prompt, here with its row of stars
    // hidden.
    EXPECT_TRUE(thanks->starsView()->isHidden());
    ASSERT_TRUE(driver_.tap("OK"));
    EXPECT_TRUE(ui::CustomAlertView::visibleAlerts().empty());
}

TEST_F(QVRatePromptTest, FormClosedWithoutTextSendsNothing) {
    struct Case {
        const char* name;
        const char* typed;
        const char* button;
    };
    // The null text skips the typing step. OK with an empty form is treated like Cancel: nothing
    // is sent, the logged label is "Cancel" and no thank-you alert follows.
    const Case cases[] = {
        {"OK with nothing typed", nullptr, "OK"},
        {"Cancel after typing", "too hard", "Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second pass gets its alert although the first has already tapped a star, because the
        // helper forces the prompt.
        promptUntilShown();
        ASSERT_TRUE(driver_.tap("star 2"));
        driver_.advance(1);
        auto form = presentedForm();
        ASSERT_TRUE(form);
        if (c.typed) {
            ASSERT_TRUE(driver_.type("feedbackTextView", c.typed));
        }
        ASSERT_TRUE(driver_.tap(c.button));
        driver_.advance(1);
        EXPECT_TRUE(crash_->feedbackMessages().empty());
        EXPECT_EQ(lastLabel(), "Cancel");
        EXPECT_TRUE(ui::CustomAlertView::visibleAlerts().empty());
        EXPECT_FALSE(window_->rootViewController()->presentedViewController());
    }
}

TEST_F(QVRatePromptTest, FourStarsWhenForcedOpenTheRatingLinkAtOnce) {
    // Sends four stars straight to the store, without the question in between that the next test
    // covers.
    rate_->setForceToAppStore(true);
    promptUntilShown();
    ASSERT_TRUE(driver_.tap("star 4"));
    // The id at the end of the link is the one given to setAppStoreID in SetUp.
    EXPECT_EQ(ui::Application::shared().openedURLs(),
              std::vector<std::string>{"itms-apps://itunes.apple.com/app/id123"});
    EXPECT_TRUE(ui::CustomAlertView::visibleAlerts().empty());
    EXPECT_FALSE(rate_->alertView());
}

TEST_F(QVRatePromptTest, FourStarsOtherwiseAskAboutTheStoreHalfASecondLater) {
    struct Case {
        const char* button;
        bool opens;
    };
    for (const Case& c : {Case{"Yes", true}, Case{"No", false}}) {
        SCOPED_TRACE(c.button);
        // Clears the link opened by the case before, so the count at the end of the loop is this
        // case's own: 1 for Yes, then 0 for No. The window is made key again afterwards, as the
        // alert waits for that.
        ui::Application::shared().reset();
        window_->makeKeyAndVisible();
        promptUntilShown();
        ASSERT_TRUE(driver_.tap("star 5"));
        EXPECT_TRUE(ui::CustomAlertView::visibleAlerts().empty());
        ASSERT_TRUE(rate_->alertView());  // waiting to be shown
        // The two steps add up to 0.5 seconds and pin the delay from both sides: nothing at 0.4,
        // the alert at 0.5.
        driver_.advance(0.4);
        EXPECT_TRUE(ui::CustomAlertView::visibleAlerts().empty());
        driver_.advance(0.1);
        auto content = shownContent();
        ASSERT_TRUE(content);
        EXPECT_EQ(content->titleString(), "Thank you for your feedback!");
        EXPECT_TRUE(content->starsView()->isHidden());
        ASSERT_TRUE(driver_.tap(c.button));
        EXPECT_TRUE(ui::CustomAlertView::visibleAlerts().empty());
        EXPECT_FALSE(rate_->alertView());
        EXPECT_EQ(lastLabel(), c.button);
        EXPECT_EQ(ui::Application::shared().openedURLs().size(), c.opens ? 1u : 0u);
    }
}

TEST_F(QVRatePromptTest, AlertWaitsWhileAnotherWindowIsKey) {
    struct Case {
        const char* name;
        double keyAgainAfter;  // seconds after the first attempt; < 0: never
        bool shown;
    };
    const Case cases[] = {
        {"key again after 2.5 s", 2.5, true},
        {"key again before the last retry, 4 s after the first", 3.5, true},
        {"key again after the last retry", 4.5, false},
        {"never key again", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_->makeKeyAndVisible();
        auto other = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        // Takes the key status away from the fixture's window, so the first attempt to show the
        // alert has to be put off.
        other->makeKeyAndVisible();
        auto alert = ui::CustomAlertView::create("t", nullptr, "OK");
        rate_->showRateAlert(alert);
        EXPECT_FALSE(alert->isVisible());
        double waited = 0;
        if (c.keyAgainAfter >= 0) {
            driver_.advance(c.keyAgainAfter);
            waited = c.keyAgainAfter;
            window_->makeKeyWindow();
        }
        // Brings the total to 6 seconds in each case, well past the last retry at 4. With the key
        // back after 2.5 seconds, 3.5 are left.
        driver_.advance(6 - waited);
        EXPECT_EQ(alert->isVisible(), c.shown);
        // The number of attempts is back at its full value whether the alert was shown or given
        // up, so the next alert starts with a full set of retries.
        EXPECT_EQ(rate_->attemptsToShow(), QVRate::kAttemptsToShow);
        alert->dismiss();
    }
}

// Drives the touch methods directly, without a window. A separate view serves to work out the
// points; each case then runs on a fresh one of the same size, so no lit stars carry over.
TEST(QVRateContentViewTest, TouchesLightTheStarsUpToTheFingerAndReportWhereTheyEnd) {
    qvtest::useTestEnvironment();
    qvtest::TempBundle bundle;
    copyRateResources(bundle.root());
    base::Bundle::setMain(base::Bundle::atPath(bundle.root()));
    struct Case {
        const char* name;
        std::vector<gfx::Point> path;  // began, moved..., ended
        std::vector<int> litAfterStart;
        std::vector<int> litAtEnd;
        std::vector<int> reported;
    };
    auto view = QVRateContentView::create(ui::CustomAlertView::create({}, nullptr, {}));
    view->setInternalRated([](int) {});
    view->setFrame({0, 0, 280, 200});
    view->starsView()->setHidden(false);
    // The stars get their frames here, so the layout has to come before a centre is measured.
    view->layoutSubviews();
    gfx::Point gap = centreOfStar(*view, 2);
    // The third star starts at 3 * 80 / 6 + 2 * 40 = 120 and the gap before it at about 106.7, so
    // x = 118 lies between the two.
    gap.x = view->stars()[2]->frame().minX() - 2;  // between star 2 and star 3
    // A touch that ends in a gap counts for the star to its left. One that ends outside the row,
    // here near the top edge, puts the stars out and reports nothing.
    const Case cases[] = {
        {"slide from 3 to 5",
         {centreOfStar(*view, 3), centreOfStar(*view, 5)},
         {1, 2, 3},
         {1, 2, 3, 4, 5},
         {5}},
        {"slide from 2 into the gap", {centreOfStar(*view, 2), gap}, {1, 2}, {1, 2}, {2}},
        {"slide out of the row", {centreOfStar(*view, 4), {140, 1}}, {1, 2, 3, 4}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = QVRateContentView::create(ui::CustomAlertView::create({}, nullptr, {}));
        std::vector<int> reported;
        fresh->setInternalRated([&](int stars) { reported.push_back(stars); });
        // Must match the size of the measuring view above, or the points in the table would miss
        // the stars.
        fresh->setFrame({0, 0, 280, 200});
        fresh->starsView()->setHidden(false);
        fresh->layoutSubviews();
        fresh->touchesBegan(c.path.front());
        EXPECT_EQ(litStars(*fresh), c.litAfterStart);
        // Covers the points between the first and the last; with two points the loop does not run.
        // The last point is then both moved to and ended on, as a lifted finger would do.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) fresh->touchesMoved(c.path[i]);
        fresh->touchesMoved(c.path.back());
        fresh->touchesEnded(c.path.back());
        EXPECT_EQ(litStars(*fresh), c.litAtEnd);
        EXPECT_EQ(reported, c.reported);
    }
    // Equal gaps around 40-point stars in 280 points.
    EXPECT_NEAR(view->stars()[0]->frame().x(), 80.0 / 6, 1e-9);
    // Five stars take 200 of the 280 points, and the remaining 80 are shared by six gaps of about
    // 13.3. The second star follows two gaps and one star, at about 66.7.
    EXPECT_NEAR(view->stars()[1]->frame().x(), 2 * 80.0 / 6 + 40, 1e-9);
}

TEST(QVRateContentViewTest, HeightIsTheNextEvenWholeNumber) {
    // Fractions are rounded up first: 137.2 becomes 138, which is even and stays. 139 is whole but
    // odd and goes to 140, and 0 stays 0.
    const std::pair<double, double> cases[] = {{137.2, 138}, {138, 138}, {139, 140}, {0, 0}};
    for (auto [h, expected] : cases) {
        SCOPED_TRACE(h);
        EXPECT_EQ(QVRateContentView::evenHeightAtLeast(h), expected);
    }
}

TEST(QVRateContentViewTest, WithoutRatingTheStarsStayHiddenAndHeightEndsBelowTheMessage) {
    qvtest::useTestEnvironment();
    auto alert = ui::CustomAlertView::create({}, nullptr, "OK");
    auto view = QVRateContentView::create(alert);
    view->setTitleString("Thanks");
    view->setMessageString("Would you mind?");
    // Called after both texts are set, since the height is worked out from where the message label
    // ends. No rating callback was given, which is what keeps the stars hidden.
    view->setupAlert();
    EXPECT_TRUE(view->starsView()->isHidden());
    EXPECT_EQ(alert->contentView(), view);
    EXPECT_EQ(view->frame().width(), alert->containerWidth());
    // The view ends 20 points below the message, rounded up to an even height, and leaves no room
    // for the hidden stars. The alert's maximum content height is the same number, so the content
    // fits without being cut.
    EXPECT_EQ(view->frame().height(),
              QVRateContentView::evenHeightAtLeast(view->messageLabel()->frame().maxY() + 20));
    EXPECT_EQ(alert->maximumContentHeight(), view->frame().height());
    EXPECT_TRUE(alert->isBlurredBackgroundEnabled());
    EXPECT_EQ(alert->verticalSpacing(), 0);
}

}  // namespace
