/*
 * Drives QVRate from prompt to stored state against an HTTP peer that plays the store lookup, and
 * checks the analytics hits that ratings and QVRateLogger leave in a recorder. The fixture
 * prepares the environment, bundle, peer and one counted run before it fetches the shared QVRate.
 * A prompt passes the requirements check, then asks the peer, and its answer arrives through a
 * callback on the main run loop, so the tests must pump that loop. Whether an unforced prompt is
 * allowed depends on the run number kept by QVRunsCounter, which ties the two shared objects
 * together.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/Locale.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "qv/QVEventsLogger.h"
#include "qv/QVRate.h"
#include "qv/QVRateLogger.h"
#include "qv/QVRunsCounter.h"
#include "qv/QvTestSupport.h"
#include "store/StoreLookupPeer.h"

namespace {

using LookupAnswer = peers::StoreLookupPeer::Answer;

// Each test starts with one counted run of build 12, version 2.1, and app id 123; the expected key
// QVRateInfo_2.1 and the lookup target with id=123 follow from these values.
class QVRateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qvtest::useTestEnvironment();
        bundle_ = std::make_unique<qvtest::TempBundle>("12", "2.1");
        peer_ = peers::StoreLookupPeer::startHttp();
        ASSERT_TRUE(peer_);
        // Set before the fixture fetches QVRate, so that its lookups reach this peer. The last
        // argument, 1, overwrites the value left by an earlier test, whose peer is gone.
        setenv("CORVANA_STORE_LOOKUP_URL", peer_->baseUrl().c_str(), 1);
        (void)QVRunsCounter::counter()->updateVersionsAndNumberOfRunsForce(true);
        rate_ = QVRate::sharedInstance();
        rate_->setAppStoreID("123");
    }

    // Runs one prompt and waits for its completion.
    std::optional<bool> prompt(bool force) {
        // Stays empty when no completion comes within the limit of 10. An empty optional equals
        // neither true nor false, so a missing answer fails either expectation.
        std::optional<bool> result;
        rate_->promptForRatingIfPossibleWithMessage("", force, [&](bool yes) { result = yes; });
        base::RunLoop::main().runUntil([&] { return result.has_value(); }, 10);
        return result;
    }

    // Members are destroyed in reverse order, so the fixture lets go of rate_ before the peer and
    // the temporary bundle go away.
    std::unique_ptr<qvtest::TempBundle> bundle_;
    std::unique_ptr<peers::StoreLookupPeer> peer_;
    std::shared_ptr<QVRate> rate_;
};

TEST_F(QVRateTest, OnePromptPerCountedRun) {
    EXPECT_TRUE(rate_->checkRequirements());
    EXPECT_EQ(prompt(false), true);
    ASSERT_EQ(peer_->requests().size(), 1u);
    EXPECT_EQ(peer_->requests()[0].target, "/US/lookup?id=123");

    auto runs = QVRunsCounter::counter()->object().numberOfRuns();
    EXPECT_EQ(rate_->userDefaultsKey(), "QVRateInfo_2.1");
    // The prompt remembers the counter's run number; an unforced prompt in that same run is then
    // refused below.
    EXPECT_EQ(rate_->lastPromptRunNumber(), runs);
    EXPECT_EQ(rate_->lastPromptDate(), qvtest::now());
    EXPECT_EQ(rate_->promptsNumber(), 1);

    // The same run again: refused at once, nothing asked.
    EXPECT_EQ(prompt(false), false);
    EXPECT_EQ(peer_->requests().size(), 1u);
    // Forced, it goes on.
    EXPECT_EQ(prompt(true), true);
    EXPECT_EQ(rate_->promptsNumber(), 2);

    // A new counted run allows it again.
    qvtest::manualClock()->advanceBy(3600);
    (void)QVRunsCounter::counter()->updateVersionsAndNumberOfRunsForce(false);
    // The 3600 s just passed exceed the counter's quiet period of 1800 s, so the unforced update
    // counted a new run and the remembered number is no longer the current one.
    EXPECT_TRUE(rate_->checkRequirements());
}

// The prompt's texts are the packaged ones, looked up when first asked for, unless the
// application set its own.
TEST_F(QVRateTest, TextsArePackagedUnlessSet) {
    EXPECT_NE(rate_->title(), "");
    EXPECT_NE(rate_->appStoreRateRequestYesTitle(), "");
    rate_->setTitle("Rate us");
    rate_->setAppStoreRateRequestYesTitle("Sure");
    EXPECT_EQ(rate_->title(), "Rate us");
    EXPECT_EQ(rate_->appStoreRateRequestYesTitle(), "Sure");
    // rate_ still holds the instance with the custom texts, so the check below has to fetch the
    // shared instance anew.
    QVRate::resetForTesting();
    EXPECT_NE(QVRate::sharedInstance()->title(), "Rate us");
}

// The prompts are unforced, so a failed lookup must leave no record: if the first failure stored
// one, the later rounds could answer false because the run had already prompted, without trying
// the peer's new answer.
TEST_F(QVRateTest, FailedLookupsShowNothingAndStoreNothing) {
    for (LookupAnswer answer :
         {LookupAnswer::NotFound, LookupAnswer::ServerError, LookupAnswer::Close}) {
        SCOPED_TRACE(int(answer));
        peer_->setAnswer(answer);
        EXPECT_EQ(prompt(false), false);
        EXPECT_TRUE(base::UserDefaults::standard()->object(rate_->userDefaultsKey()).isNull());
    }
}

TEST_F(QVRateTest, ASecondPromptEndsTheFirstOnesLookupWithNo) {
    peer_->setAnswer(LookupAnswer::Slow);
    std::vector<std::string> heard;
    rate_->promptForRatingIfPossibleWithMessage(
        "", true, [&](bool yes) { heard.push_back(yes ? "first yes" : "first no"); });
    // The first request must have reached the peer before its answer is switched, or the first
    // prompt might get the quick Found reply too.
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !peer_->requests().empty(); }, 10));
    peer_->setAnswer(LookupAnswer::Found);
    rate_->promptForRatingIfPossibleWithMessage(
        "", true, [&](bool yes) { heard.push_back(yes ? "second yes" : "second no"); });
    base::RunLoop::main().runUntil([&] { return heard.size() >= 2; }, 10);
    base::RunLoop::main().runUntil([] { return false; }, 2.5);  // the first reply would be in
    // A late first reply would add a third entry, so comparing the whole list also shows that each
    // completion ran once.
    EXPECT_EQ(heard, (std::vector<std::string>{"first no", "second yes"}));
    // Both prompts were forced, yet only the one whose lookup went through is counted.
    EXPECT_EQ(rate_->promptsNumber(), 1);
}

// The region part of the locale gives the country. Region 150 becomes EU, or US when the
// replacement is on; ru_RU with the replacement on still gives RU.
TEST_F(QVRateTest, LookupCountry) {
    struct Case {
        const char* locale;
        bool replaceEU;
        const char* expected;
    };
    const Case cases[] = {{"en_150", true, "US"},
                          {"en_150", false, "EU"},
                          {"ru_RU", true, "RU"},
                          {"de_DE", false, "DE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        base::Locale::setCurrent(base::Locale(c.locale));
        rate_->setShouldReplaceEUtoUSA(c.replaceEU);
        EXPECT_EQ(rate_->lookupCountry(), c.expected);
    }
}

// The 3-star call comes before the force flag is set and opens nothing; the 4-star call after it
// opens the link. Storing, notifying and logging already happen at 3 stars, so they don't depend
// on the link.
TEST_F(QVRateTest, StarsStoreTheRatingAndFourOrMoreOpenTheLinkWhenForced) {
    auto ga = std::make_shared<svc::RecordingGoogleAnalytics>();
    svc::GoogleAnalytics::setShared(ga);
    QVEventsLogger::logger()->startGA("UA-1-1", 10, false);
    int posted = 0;
    auto observer = base::NotificationCenter::defaultCenter().addObserver(
        QVRateAppDidInternalRateNotification, [&](const base::Notification&) { ++posted; });

    rate_->internalRatedWithValue(3);
    EXPECT_TRUE(rate_->ratedThisVersion());
    // The rating alone makes the requirements fail here, as no prompt has run in this test.
    EXPECT_FALSE(rate_->checkRequirements());
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(rate_->ratingValue(), 3);
    ASSERT_FALSE(ga->hits().empty());
    auto hit = ga->hits().back();
    EXPECT_EQ(hit.at("&el"), base::Value("star"));
    EXPECT_EQ(hit.at("&ev"), base::Value(3));
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());

    rate_->setForceToAppStore(true);
    // The link's form depends on the system version, so it is pinned before the URL is compared.
    ui::Device::current().setSystemVersion("7.0");
    rate_->internalRatedWithValue(4);
    ASSERT_EQ(ui::Application::shared().openedURLs().size(), 1u);
    EXPECT_EQ(ui::Application::shared().openedURLs()[0], "itms-apps://itunes.apple.com/app/id123");
}

// System 7.0 gets the short app link and 6.1 the longer reviews link, both built around the id
// from SetUp. The third case runs on 7.0 too, so it shows a forced URL winning over the link that
// version would give.
TEST_F(QVRateTest, RatingLinks) {
    struct Case {
        const char* system;
        const char* forced;
        const char* expected;
    };
    const Case cases[] = {
        {"7.0", "", "itms-apps://itunes.apple.com/app/id123"},
        {"6.1", "",
         "itms-apps://itunes.apple.com/WebObjects/MZStore.woa/wa/"
         "viewContentsUserReviews?type=Purple+Software&id=123"},
        {"7.0", "https://example.com/rate", "https://example.com/rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        ui::Device::current().setSystemVersion(c.system);
        rate_->setForceRateUrl(c.forced);
        EXPECT_EQ(rate_->rateURL(), c.expected);
    }
}

TEST(QVRateLoggerTest, Events) {
    qvtest::useTestEnvironment();
    auto ga = std::make_shared<svc::RecordingGoogleAnalytics>();
    svc::GoogleAnalytics::setShared(ga);
    QVEventsLogger::logger()->startGA("UA-1-1", 10, false);
    QVRateLogger logger;
    struct Case {
        std::function<void()> log;
        const char* screen;
        const char* label;
        int value;
    };
    // The value tells Yes from No as 1 and 0 and carries the star count, but both feedback form
    // results send 0, so there only the label tells them apart.
    const Case cases[] = {
        {[&] { logger.logNotNowButtonTouch(); }, "Rate Alert", "Not Now", 0},
        {[&] { logger.logAppStoreRateRequestWithResult(true); }, "Appstore Feedback", "Yes", 1},
        {[&] { logger.logAppStoreRateRequestWithResult(false); }, "Appstore Feedback", "No", 0},
        {[&] { logger.logStarRateWithValue(5); }, "Rate Alert", "star", 5},
        {[&] { logger.logFeedbackFormWithResult(true); }, "Testflight Feedback", "Send", 0},
        {[&] { logger.logFeedbackFormWithResult(false); }, "Testflight Feedback", "Cancel", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::size_t before = ga->hits().size();
        c.log();
        // Without this check, back() could return the previous case's hit and hide a missing
        // event.
        ASSERT_EQ(ga->hits().size(), before + 1);
        auto hit = ga->hits().back();
        EXPECT_EQ(hit.at("&cd"), base::Value(c.screen));
        EXPECT_EQ(hit.at("&ec"), base::Value("QVRate"));
        EXPECT_EQ(hit.at("&ea"), base::Value("touch"));
        EXPECT_EQ(hit.at("&el"), base::Value(c.label));
        EXPECT_EQ(hit.at("&ev"), base::Value(c.value));
    }
    std::size_t before = ga->hits().size();
    // Unlike the calls above, a click on the link sends no hit.
    logger.logAppStoreRateClickWithUrl("itms-apps://x");
    EXPECT_EQ(ga->hits().size(), before);
}

}  // namespace
