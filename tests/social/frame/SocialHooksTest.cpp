/*
 * Covers the parts of the social library that a host application hooks into: analytics logging,
 * the date picker screen and the customization defaults. The logger tests swap in a recording
 * analytics object and turn the run loop to see what is sent. The picker tests tap the real
 * buttons and read what a recording delegate heard. The customization tests rebuild the defaults
 * for each device and compare flags, colours, styles and button titles.
 */
#include <gtest/gtest.h>

#include "platform/base/Calendar.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TimeZone.h"
#include "platform/gfx/Image.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "qv/QVEventsLogger.h"
#include "social/core/QVSocialConfiguration.h"
#include "social/core/QVSocialLogger.h"
#include "social/frame/QVSDatePickerViewController.h"
#include "social/frame/QVSDefaultLoaderView.h"
#include "social/frame/QVSocialCustomization.h"

namespace {

class SocialLogger : public ::testing::Test {
  protected:
    // Replaces the shared analytics object, so every hit sent during the test ends up in this
    // recorder.
    void SetUp() override { svc::GoogleAnalytics::setShared(ga); }
    // Keeps the hits that carry the social library's own tracking id; a hit without that field is
    // skipped.
    std::vector<base::Dictionary> socialHits() const {
        std::vector<base::Dictionary> out;
        for (const auto& hit : ga->hits()) {
            auto tid = hit.find(svc::GoogleAnalytics::kTrackingIdField);
            if (tid != hit.end() &&
                tid->second == base::Value(QVSocialConfiguration::analyticsPropertyId()))
                out.push_back(hit);
        }
        return out;
    }
    std::shared_ptr<svc::RecordingGoogleAnalytics> ga =
        std::make_shared<svc::RecordingGoogleAnalytics>();
};

TEST_F(SocialLogger, LogsOnlyOnceStartedAndOnlyWhatIsComplete) {
    // Has to come before start(), whose effect lasts beyond the call. The run loop is turned so
    // that a merely delayed hit would be noticed too.
    QVSocialLogger::logSocialScreenOpen("Feed");
    base::RunLoop::main().runPending();
    EXPECT_TRUE(ga->hits().empty()) << "not started: dropped";

    QVSocialLogger::start();
    QVSocialLogger::logSocialScreenOpen("Feed");
    // A screen needs a name, and an action needs both of its texts. Of the five calls after
    // start(), the first and the last are complete, which gives the two hits expected below.
    QVSocialLogger::logSocialScreenOpen(std::nullopt);
    QVSocialLogger::logSocialAction("started following", std::nullopt);
    QVSocialLogger::logSocialAction(std::nullopt, "Profile");
    QVSocialLogger::logSocialAction("started following", "Profile");
    EXPECT_TRUE(socialHits().empty()) << "logged on the main loop, not in the call";
    base::RunLoop::main().runPending();
    auto hits = socialHits();
    // Fatal, because hits[0] is read next.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].at(svc::GoogleAnalytics::kScreenNameField), base::Value("Feed"));
    // The unfiltered total equals the filtered one, so nothing was also sent under another
    // tracking id.
    EXPECT_EQ(ga->hits().size(), 2u) << "the application's own logger stays apart";
    EXPECT_NE(QVSocialLogger::socialLogger(), QVEventsLogger::logger());
}

// The screen in a navigation stack, with a delegate that records what it hears.
class DatePickerScreen : public ::testing::Test {
  protected:
    // Overrides both operations and keeps them apart: dates in the order picked, dismissals as a
    // count.
    struct Recorder : QVSDatePickerViewControllerDelegate {
        void datePickerViewController(const std::shared_ptr<QVSDatePickerViewController>&,
                                      base::Time date) override {
            picked.push_back(date);
        }
        void willDismissDatePickerViewController(
            const std::shared_ptr<QVSDatePickerViewController>&) override {
            ++dismissals;
        }
        std::vector<base::Time> picked;
        int dismissals = 0;
    };
    void SetUp() override {
        ui::Device::current().setPhone(568);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(ui::NavigationController::create(screen));
        window->makeKeyAndVisible();
        base::RunLoop::main().advance(1);
        // The fixture holds the recorder as well, so it stays readable after a test gives the
        // screen another delegate.
        screen->setDelegate(recorder);
    }
    std::shared_ptr<QVSDatePickerViewController> screen =
        std::make_shared<QVSDatePickerViewController>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
};

// A date made in the device's zone can fall on another day in UTC. Midnight of 17 May in Moscow is
// still 16 May in UTC, while the evening of the 17th in Los Angeles is already the 18th. The
// delegate must hear a time that reads as 17 May 1990 in UTC from every zone.
TEST_F(DatePickerScreen, ThePickedDayIsTheUTCDayWhateverTheDeviceZone) {
    for (const char* zone : {"Pacific/Kiritimati", "America/Los_Angeles", "Europe/Moscow", "UTC"}) {
        SCOPED_TRACE(zone);
        // The default zone is process-wide. UTC comes last in the list, so that is what stays set
        // after the loop.
        base::TimeZone::setDefault(base::TimeZone::named(zone));
        screen->picker()->setDatePickerMode(ui::DatePicker::Mode::Date);
        screen->picker()->pickDay(1990, 5, 17);
        ASSERT_TRUE(driver.tap("Done"));
        ASSERT_FALSE(recorder->picked.empty());
        // Read with an explicit UTC calendar, so the check does not depend on the zone just set.
        auto utc = base::Calendar(base::Locale("en_US"), base::TimeZone::utc())
                       .components(recorder->picked.back());
        EXPECT_EQ(utc.year, 1990);
        EXPECT_EQ(utc.month, 5);
        EXPECT_EQ(utc.day, 17);
    }
    // Done reports the date and nothing else; the dismissal operation belongs to Cancel.
    EXPECT_EQ(recorder->dismissals, 0);
    base::RunLoop::main().advance(1);
    EXPECT_EQ(window->rootViewController()->presentedViewController(), nullptr);
}

TEST_F(DatePickerScreen, CancelOnlyTellsTheDelegate) {
    ASSERT_TRUE(driver.tap("Cancel"));
    EXPECT_EQ(recorder->dismissals, 1);
    EXPECT_TRUE(recorder->picked.empty());
    // A delegate without the operation: nothing happens.
    auto quiet = std::make_shared<QVSDatePickerViewControllerDelegate>();
    // The plain base class can be created, so its operations have default bodies, and a delegate
    // may implement only those it needs.
    screen->setDelegate(quiet);
    ASSERT_TRUE(driver.tap("Cancel"));
    // Still in a window after Cancel: closing the screen is left to whoever presented it.
    EXPECT_NE(screen->view()->window(), nullptr) << "the screen never dismisses itself";
}

TEST(SocialCustomizationDefaults, FlagsColoursAndStylesheet) {
    struct Case {
        const char* name;
        bool pad;
        std::string welcome;
    };
    for (const Case& c :
         {Case{"phone", false, "views/welcome/welcome"}, Case{"tablet", true, ""}}) {
        SCOPED_TRACE(c.name);
        // The device has to be set before the customization is created, since the welcome screen
        // differs: a path on the phone, an empty text on the tablet.
        if (c.pad) {
            ui::Device::current().setPad();
        } else {
            ui::Device::current().setPhone(568);
        }
        // Emptied first, so that finding "FollowButton" at the end proves that this pass loaded
        // the styles. Setting a null customization makes the next call return the defaults.
        ui::Stylesheet::shared().clear();
        QVSocialCustomization::setCustomization(nullptr);
        auto custom = QVSocialCustomization::customization();
        EXPECT_EQ(custom->welcomeScreen(), c.welcome);
        EXPECT_TRUE(custom->showProfileInFeed());
        EXPECT_TRUE(custom->showBeforeAfter());
        EXPECT_FALSE(custom->showMoPubBanner());
        EXPECT_EQ(custom->defaultGender(), QVSocialCustomization::kGenderMale);
        EXPECT_EQ(custom->doneButtonColor(), gfx::Color::rgba(0, 131 / 255.0, 214 / 255.0));
        auto background = custom->backgroundColor();
        // Fatal, since the pattern image is read through this value right after.
        ASSERT_TRUE(background && background->isPattern());
        EXPECT_EQ(background->patternImage(), gfx::Image::named("socialImages/back@2x.png"));
        // The scale matches the "@2x" in the image's name.
        EXPECT_EQ(background->patternImage()->scale(), 2);
        auto loader = std::dynamic_pointer_cast<QVSDefaultLoaderView>(custom->loaderView());
        // Checks both the type of the loader view and that a colour is set before the colour is
        // dereferenced.
        ASSERT_TRUE(loader && loader->color());
        EXPECT_EQ(*loader->color(), gfx::Color::whiteLevel(187 / 255.0));
        EXPECT_TRUE(ui::Stylesheet::shared().hasClass("FollowButton")) << "Social.nss loaded";
    }
}

TEST(SocialCustomizationDefaults, FollowButtonTitlesByState) {
    auto button = QVSocialCustomization::customization()->followButton();
    EXPECT_EQ(button->titleForState(ui::ControlState::Normal), "Follow");
    EXPECT_EQ(button->titleForState(ui::ControlState::Selected), "Unfollow");
    // Disabled has an empty title of its own and does not fall back to "Follow".
    EXPECT_EQ(button->titleForState(ui::ControlState::Disabled), "");
    EXPECT_EQ(button->frame().origin.x, 0);
    EXPECT_EQ(QVSocialCustomization::customization()->sendButton()->titleForState(
                  ui::ControlState::Normal),
              "Send");
}

}  // namespace
