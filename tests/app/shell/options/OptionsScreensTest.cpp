/*
 * Exercises the options screen, with the language, measure and AirPlay help screens opened on top
 * of it, inside a real view hierarchy on a phone or tablet device setting. A test builds the
 * screen, taps or calls into it, lets the run loop advance and then reads the effects: cell
 * contents, stored settings, posted notices, alerts, recorded analytics hits and CRM events. Much
 * of that state sits in process-wide singletons, so the fixture sets device, language and
 * analytics recorder before each test, and counts are mostly compared with a value taken just
 * before the action.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AppSettings.h"
#include "app/core/DXEventTracker.h"
#include "app/core/DXQVCManager.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Model.h"
#include "app/look/MenuBarButton.h"
#include "app/look/MyNavigationController.h"
#include "app/shell/ReminderManager.h"
#include "app/shell/options/ChangeLangCell.h"
#include "app/shell/options/LanguageViewController.h"
#include "app/shell/options/MeasureChangeViewController.h"
#include "app/shell/options/OptionsCell.h"
#include "app/shell/options/OptionsViewController.h"
#include "app/workouts/AirPlaySupportViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/svc/MailComposeViewController.h"
#include "platform/svc/MailComposer.h"
#include "platform/svc/RecordingGoogleAnalytics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "qv/QVLocalization.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSSession.h"

namespace {

// Holds the view hierarchy and the readers that turn recorded side effects into plain strings.
// GoogleTest makes a fresh fixture object for each test, so the members start anew while the
// singletons behind them do not.
class Options : public ::testing::Test {
  protected:
    // Puts shared state back to a known start, since tests leave it changed: one ends in Spanish,
    // others end on a tablet. The language is set first and then announced, so that observers of
    // the notice read en_US. The recorder goes in before the event tracker is set up, so that hits
    // sent from then on can reach it.
    void SetUp() override {
        ui::Device::current().setPhone(568);
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        svc::GoogleAnalytics::setShared(ga);
        DXEventTracker::setupWithLaunchOptions(base::Value(), "1");
        DXQVCManager::defaultManager()->setupWithAppId("0123456789abcdef01234567");
        ReminderManager::shared();
    }
    // Takes this test's recorder out of the process-wide slot, so that later code does not report
    // into the recorder of a finished test.
    void TearDown() override { svc::GoogleAnalytics::setShared(nullptr); }

    // The options screen at the root of the container's front, as the menu leaves it.
    void show() {
        // Each call replaces all four members with a new hierarchy, so a test may call it again to
        // return to an untouched screen. References taken from an earlier call, such as a button
        // or a cell, then belong to the old screen. The device must be chosen before the call,
        // because the screens are created here.
        options = OptionsViewController_iPhone::create();
        nav = MyNavigationController::create(options);
        container = std::make_shared<ui::SlideOutViewController>(
            std::make_shared<ui::ViewController>(), nav);
        window = std::make_shared<ui::Window>();
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        settle();
    }
    // Lets pending main-loop work run, such as the end of a push, a presentation or a dismissal.
    // Call it after an action and before reading what the action led to.
    static void settle() { base::RunLoop::main().advance(1); }
    // The key window, with what it presents.
    static ui::TestDriver driver() { return ui::TestDriver(); }
    // Gives null when the table has no cell at that row or the cell is of another class, so
    // callers that can stop early assert on it before using it. Needs show() first, because it
    // reads through options.
    std::shared_ptr<OptionsCell> cell(int row) const {
        return std::dynamic_pointer_cast<OptionsCell>(
            options->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    }
    // Flattens the event hits, in recorded order, to category/action/label and skips other hit
    // types such as screen views. A missing field becomes "-": a hit with category "setting",
    // action "select" and no label would read "setting/select/-".
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& hit : ga->hits()) {
            auto field = [&](const char* key) {
                auto found = hit.find(key);
                return found == hit.end() ? std::string("-") : found->second.stringValue();
            };
            if (field("&t") == "event")
                out.push_back(field("&ec") + "/" + field("&ea") + "/" + field("&el"));
        }
        return out;
    }
    // Lists the "action" of each support mail event in tracked order. The list grows over a test,
    // so callers note its size first and look only at what was added after.
    static std::vector<std::string> mailEvents() {
        std::vector<std::string> out;
        for (const auto& e : DXQVCManager::defaultManager()->trackedEvents())
            if (e.eventId == OptionsViewController::kDXCRMSendMailEventId)
                out.push_back(e.params.at("action"));
        return out;
    }
    // Null both when nothing is presented and when something other than a mail composer is, so a
    // false result says that no composer is open, not that the screen presents nothing.
    std::shared_ptr<svc::MailComposeViewController> composer() const {
        return std::dynamic_pointer_cast<svc::MailComposeViewController>(
            options->presentedViewController());
    }
    // Joins title and message with a bar so that one comparison covers both. An alert with an
    // empty title gives a string that starts with "|".
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& alert : ui::AlertView::visibleAlerts())
            out.push_back(alert->title() + "|" + alert->message());
        return out;
    }

    // Shared with the analytics singleton from SetUp to TearDown. Being created with the fixture,
    // it starts each test with no hits.
    std::shared_ptr<svc::RecordingGoogleAnalytics> ga =
        std::make_shared<svc::RecordingGoogleAnalytics>();
    // Filled by show() and null until then. The tablet menu test builds its own controller and
    // leaves this one null, so cell() and composer() cannot be used there.
    std::shared_ptr<OptionsViewController_iPhone> options;
    std::shared_ptr<MyNavigationController> nav;
    std::shared_ptr<ui::SlideOutViewController> container;
    std::shared_ptr<ui::Window> window;
};

TEST_F(Options, FourRowsWithTheLanguageAndTheReminderSwitch) {
    show();
    EXPECT_EQ(options->nibName(), "OptionsViewController_iPhone_5");
    EXPECT_EQ(options->title(), "Options");
    const std::vector<std::string> titles = {"Language", "Support", "Workout Reminders", "Airplay"};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        auto c = cell(row);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->cellTitle()->text(), titles[std::size_t(row)]);
        // Row 2 is the exception both ways: it shows the switch and hides the accessory image,
        // while rows 0, 1 and 3 hide the switch and show the image.
        EXPECT_EQ(c->cellSwitch()->isHidden(), row != 2);
        EXPECT_EQ(c->accsesoryImage()->isHidden(), row == 2);
    }
    EXPECT_EQ(cell(0)->cellSubTitle()->text(), "English");
    EXPECT_EQ(cell(2)->cellSwitch()->tag(), OptionsViewController::kSwitchTag);
    EXPECT_TRUE(cell(2)->cellSwitch()->isOn());
}

TEST_F(Options, APressedRowShowsTheLightSelectedBackground) {
    show();
    // This local hides the fixture member of the same name: for the rest of the test, options is
    // the Support row's cell and not the controller.
    auto options = cell(1);
    ASSERT_TRUE(options);
    auto language = LanguageViewController_iPhone::create();
    nav->pushViewController(language, false);
    settle();
    auto languageRow = language->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(languageRow);
    // The two rows come from different screens, so they are held by their common table cell base
    // and put through the same checks.
    for (const auto& row : std::vector<std::shared_ptr<ui::TableViewCell>>{options, languageRow}) {
        const auto& background = row->selectedBackgroundView();
        ASSERT_TRUE(background);
        EXPECT_EQ(background->backgroundColor(), gfx::Color::from8Bit(233, 233, 236));
        // The background view exists all along but is attached to the row only while it is
        // highlighted. Its superview therefore tells whether it is on show: the row itself when
        // pressed, null once released.
        row->setHighlighted(true);
        EXPECT_EQ(background->superview(), row);
        row->setHighlighted(false);
        EXPECT_FALSE(background->superview());
    }
}

TEST_F(Options, TheSwitchStoresArmsOrCancelsAndReports) {
    show();
    // Off comes first, so the five notifications in the second pass must have been armed by
    // switching on, not left over from before: the count goes to 0 and then to 5. The loop also
    // ends with the stored setting on.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        auto sw = cell(2)->cellSwitch();
        sw->setOn(on);
        // The value is set from code, so the control event that a user's flip would cause is sent
        // by hand. It is this event that the screen's storing, arming and reporting answer to.
        sw->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
        EXPECT_EQ(AppSettings::bScheduleAlert(), on);
        EXPECT_EQ(ui::Application::shared().scheduledLocalNotifications().size(), on ? 5u : 0u);
        EXPECT_EQ(events().back(), "setting/select/push");
    }
    // The row itself takes no tap.
    const auto sent = events().size();
    // Row 2 acts through its switch alone, so a tap on the row must add no event and push nothing:
    // the stack still holds just the root.
    options->tableView()->tapRow(ui::IndexPath::forRow(2, 0));
    settle();
    EXPECT_EQ(events().size(), sent);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(Options, SupportMailSubjectAndItsOutcomes) {
    show();
    auto manager = QVSAppManager::manager();
    // The user id decides what the mail subject carries. Signing in and out again leaves a session
    // without a user, to which the device id is then given as the fallback.
    manager->setSessionUserId(17);  // a session, then signed out of it
    manager->setSessionUserId(std::nullopt);
    manager->session()->deviceId = "device-42";
    // With mail unavailable, the tap must end in an alert alone: no composer, and no "initiated"
    // event either, since no mail was begun.
    svc::MailComposer::setCanSendMail(false);
    ASSERT_TRUE(driver().tap(std::string("Support")));
    settle();
    EXPECT_FALSE(composer());
    EXPECT_EQ(alertMessages().back(),
              "|No mail account is set up on this device. Please add one and try again.");
    EXPECT_TRUE(mailEvents().empty());
    // Closes the alert so that it is not still showing when the next part taps the same row.
    ui::AlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);

    svc::MailComposer::setCanSendMail(true);
    struct Case {
        const char* name;
        bool signedIn;
        // No value stands for a send that succeeds; an error makes the composer's next send fail
        // with it.
        std::optional<base::Error> failure;
        std::vector<std::string> crm;
        std::string subjectUser;
    };
    const std::vector<Case> cases = {
        {"sent, signed out", false, std::nullopt, {"initiated", "completed"}, "device-42"},
        {"failed, signed in",
         true,
         base::Error("MFMailComposeErrorDomain", 2),
         {"initiated"},
         "17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The size before the tap marks where this case's events begin. The first case starts at 0
        // and adds two, so the second starts at 2 and compares just the one "initiated" after it.
        const auto before = mailEvents().size();
        manager->setSessionUserId(c.signedIn ? std::optional<std::int64_t>(17) : std::nullopt);
        // Has to be set before Send is tapped, since it governs the next send. It is passed in
        // both cases, empty for the successful one.
        svc::MailComposeViewController::setNextSendError(c.failure);
        ASSERT_TRUE(driver().tap(std::string("Support")));
        settle();
        auto mail = composer();
        ASSERT_TRUE(mail);
        EXPECT_EQ(mail->toRecipients(),
                  std::vector<std::string>{OptionsViewController::kDefaultSupportAddress});
        // The subject names the user when there is one and the device otherwise: "[userId
        // device-42]" signed out, "[userId 17]" signed in. The closing bracket in the pattern
        // keeps a longer id from matching.
        EXPECT_NE(mail->subject().find("[userId " + c.subjectUser + "]"), std::string::npos)
            << mail->subject();
        ASSERT_TRUE(driver().tap(std::string("Send")));
        settle();
        EXPECT_FALSE(composer());
        auto crm = mailEvents();
        EXPECT_EQ(std::vector<std::string>(crm.begin() + long(before), crm.end()), c.crm);
        // A failed send also closes the composer, but leaves an alert and no "completed" event.
        // The alert is dismissed here to clear the way for the next tap.
        if (c.failure) {
            EXPECT_EQ(alertMessages().back(), "Email|Email failed to send. Please try again.");
            ui::AlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        }
    }
    // Cancelled: closed, no alert, no "completed".
    const auto before = mailEvents().size();
    ASSERT_TRUE(driver().tap(std::string("Support")));
    settle();
    ASSERT_TRUE(driver().tap(std::string("Cancel")));
    settle();
    EXPECT_FALSE(composer());
    // The one added event comes from opening the composer; a second would mean that cancelling had
    // been reported as well.
    EXPECT_EQ(mailEvents().size(), before + 1);
}

TEST_F(Options, LanguageChoicePostsBothNoticesAndRelocalizesTheOptions) {
    show();
    // Both observers append to this one list, so it keeps the order of the two notices relative to
    // each other, which the test depends on.
    std::vector<std::string> posted;
    auto& center = base::NotificationCenter::defaultCenter();
    auto a = center.addObserver(kDXLanguageChangedNotification,
                                [&](const base::Notification&) { posted.push_back("app"); });
    auto b =
        center.addObserver(DeviceLanguageChangedNotification, [&](const base::Notification& n) {
            posted.push_back("device " +
                             n.userInfo[kDeviceLanguageChangedLanguageKey].stringValue());
        });
    ASSERT_TRUE(driver().tap(std::string("Language")));
    settle();
    auto language = std::dynamic_pointer_cast<LanguageViewController>(nav->topViewController());
    ASSERT_TRUE(language);
    EXPECT_EQ(language->title(), "Language");
    // Returns the rows whose arrow image view holds an image, that being how a chosen row is
    // marked. Comparing the whole list proves both that the right row is marked and that no other
    // one is.
    auto checked = [&] {
        std::vector<int> rows;
        for (int row = 0; row < 6; ++row) {
            auto c = std::dynamic_pointer_cast<ChangeLangCell>(
                language->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
            if (c && c->cellArrowImage()->image()) rows.push_back(row);
        }
        return rows;
    };
    EXPECT_EQ(checked(), std::vector<int>{0});

    // The current language changes nothing.
    const auto requests = DXQVCManager::defaultManager()->settingsRequestCount();
    ASSERT_TRUE(driver().tap(std::string("English")));
    EXPECT_TRUE(posted.empty());

    ASSERT_TRUE(driver().tap(std::string("Español")));
    settle();
    // The app stores its own code, "sp_SP", while the device notice below carries "es" for the
    // same choice. The two are not interchangeable.
    EXPECT_EQ(AppSettings::currentLanguage(), "sp_SP");
    // The language override may post the device notice too while the application relocalizes;
    // the screen's own comes last, after the application's.
    ASSERT_GE(posted.size(), 2u);
    // Just the last two entries are compared. If relocalizing posts a device notice early, the
    // list could be "device es", "app", "device es", and its tail still matches.
    EXPECT_EQ(std::vector<std::string>(posted.end() - 2, posted.end()),
              (std::vector<std::string>{"app", "device es"}));
    EXPECT_EQ(language->title(), "Idioma");
    EXPECT_EQ(checked(), std::vector<int>{3});
    EXPECT_GT(DXQVCManager::defaultManager()->settingsRequestCount(), requests);

    // Leaves the way the screen's own left button does. The options screen beneath was built in
    // English, so its Spanish title and first row show that it was refilled and not just
    // uncovered.
    language->leftButtonPressed(nullptr);
    settle();
    EXPECT_EQ(nav->topViewController(), options);
    EXPECT_EQ(options->title(), "Opciones");
    EXPECT_EQ(cell(0)->cellTitle()->text(), "Idioma");
    EXPECT_EQ(cell(0)->cellSubTitle()->text(), "Español");
}

TEST_F(Options, MeasureKeepsOneCheckAndPostsEveryChoice) {
    show();
    // Stored before the screen is created, so that the starting check is known: row 0 stands for
    // metric and row 1 for the other system, hence row 1 is expected below.
    AppSettings::setUseMetricSystem(false);
    int posts = 0;
    auto observer = base::NotificationCenter::defaultCenter().addObserver(
        MeasureChangeViewController::kMeasureChangeNotification,
        [&](const base::Notification&) { ++posts; });
    // Pushed directly, because none of the four options rows leads to this screen.
    auto measure = MeasureChangeViewController_iPhone::create();
    nav->pushViewController(measure, false);
    settle();
    EXPECT_EQ(measure->nibName(), "MeasureChangeViewController_iPhone_5");
    auto checked = [&] {
        std::vector<int> rows;
        for (int row = 0; row < 2; ++row) {
            auto c = std::dynamic_pointer_cast<ChangeLangCell>(
                measure->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
            if (c && c->cellArrowImage()->image()) rows.push_back(row);
        }
        return rows;
    };
    EXPECT_EQ(checked(), std::vector<int>{1});
    struct Step {
        int row;
        bool metric;
    };
    // The second step picks the row that is already checked. Unlike the language screen, where the
    // current choice posts nothing, this one must post again, so the count runs 1, 2, 3 while the
    // setting goes metric, metric, not metric.
    const std::vector<Step> steps = {{0, true}, {0, true}, {1, false}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        measure->tableView()->tapRow(ui::IndexPath::forRow(steps[i].row, 0));
        // Read right after the tap with no settle() between, so the setting, the notice and the
        // moved check all have to be done within the tap itself.
        EXPECT_EQ(AppSettings::useMetricSystem(), steps[i].metric);
        EXPECT_EQ(posts, int(i) + 1);
        EXPECT_EQ(checked(), std::vector<int>{steps[i].row});
    }
}

// The measure screen's rows are 50 points high: the title and its check fill and centre in them,
// on a phone and on a tablet.
TEST_F(Options, MeasureRowTitlesFitTheirRows) {
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        // The device is switched before show() and before the measure screen is created, so that
        // both are built for it. The loop ends on the tablet; the next SetUp goes back to the
        // phone.
        if (pad)
            ui::Device::current().setPad();
        else
            ui::Device::current().setPhone(568);
        show();
        std::shared_ptr<MeasureChangeViewController> measure;
        // Only the measure screen changes class with the device. The options screen below it is
        // the phone one in both passes, as show() creates no other.
        if (pad)
            measure = MeasureChangeViewController_iPad::create();
        else
            measure = MeasureChangeViewController_iPhone::create();
        nav->pushViewController(measure, false);
        settle();
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(row);
            auto c = std::dynamic_pointer_cast<ChangeLangCell>(
                measure->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
            ASSERT_TRUE(c);
            // Lays the cell out first, so that the frames read below are final ones for its
            // current bounds.
            c->layoutIfNeeded();
            const double height = c->bounds().height();
            EXPECT_EQ(height, 50);
            gfx::Rect title = c->cellTitle()->frame();
            EXPECT_EQ(title.y(), 0);
            EXPECT_EQ(title.height(), height);
            // With the height of 50 the middle of the check has to lie at 25. The title instead
            // spans the full height from 0.
            EXPECT_EQ(c->cellArrowImage()->frame().midY(), height / 2);
        }
    }
}

// Opening reports the page once to the CRM server and the screen at each appearance; each row
// reports its own event and acts: language pushes its screen, AirPlay its help.
TEST_F(Options, RowsReportTheirEventsAndOpenTheirScreens) {
    show();
    // Counts the CRM page views titled "Options". The comparison adds 1 or 0 per event, and
    // count() is tested before at(), so events without a title are passed over.
    auto pageViews = [] {
        long n = 0;
        for (const auto& e : DXQVCManager::defaultManager()->trackedEvents())
            n += e.eventId == OptionsViewController::kDXCRMPageViewEventId &&
                 e.params.count("title") && e.params.at("title") == "Options";
        return n;
    };
    // Counts the analytics hits that are screen views of this screen. Both fields are looked up
    // before they are read, because other hits may lack the screen name.
    auto screens = [&] {
        long n = 0;
        for (const auto& hit : ga->hits()) {
            auto t = hit.find("&t");
            auto cd = hit.find("&cd");
            n += t != hit.end() && t->second.stringValue() == "screenview" && cd != hit.end() &&
                 cd->second.stringValue() == OptionsViewController::kScreenName;
        }
        return n;
    };
    EXPECT_EQ(pageViews(), 1);
    EXPECT_EQ(screens(), 1);
    struct Case {
        const char* title;
        const char* event;
        // Judges the controller on top of the stack after the tap. Support pushes nothing, so its
        // check accepts whatever is there and the case rests on the event alone.
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> opened;
    };
    const std::vector<Case> cases = {
        {"Language", "setting/select/language",
         [](const auto& top) {
             return bool(std::dynamic_pointer_cast<LanguageViewController_iPhone>(top));
         }},
        {"Airplay", "setting/select/airplay mirroring",
         [](const auto& top) {
             return bool(std::dynamic_pointer_cast<AirPlaySupportViewController>(top));
         }},
        {"Support", "setting/select/support", [](const auto&) { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto before = events().size();
        // Searches within the options view and not the whole key window, so a title is matched on
        // this screen only.
        ASSERT_TRUE(ui::TestDriver(options->view()).tap(std::string(c.title)));
        settle();
        auto sent = events();
        // Exactly one new event per tap; this is asserted because the next line reads the last
        // entry as this tap's event.
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back(), c.event);
        EXPECT_TRUE(c.opened(nav->topViewController()));
        // Undoes whatever the row opened, be it a pushed screen, a presented one or an alert, so
        // that the next case starts from the bare options screen. Two of the three cases push, and
        // each return makes the screen appear again: 1 at opening plus 2 gives the 3 screen
        // reports expected after the loop.
        nav->popToRootViewControllerAnimated(false);
        if (options->presentedViewController()) options->dismissViewControllerAnimated(false);
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        settle();
    }
    // Coming back shows the screen again: one more screen report, no second page view.
    EXPECT_EQ(screens(), 3);
    EXPECT_EQ(pageViews(), 1);
}

// On a tablet a row tap with the menu shown closes the menu first; with it hidden it does not.
TEST_F(Options, TheTabletClosesTheShownMenuBeforeItsRowActs) {
    ui::Device::current().setPad();
    // Built by hand because show() creates the phone controller. The steps match it otherwise,
    // with the controller kept in a local.
    auto pad = OptionsViewController_iPad::create();
    nav = MyNavigationController::create(pad);
    container =
        std::make_shared<ui::SlideOutViewController>(std::make_shared<ui::ViewController>(), nav);
    window = std::make_shared<ui::Window>();
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    settle();
    EXPECT_EQ(pad->nibName(), "OptionsViewController_iPad");
    EXPECT_FALSE(pad->isLeftActive());
    for (bool menuShown : {true, false}) {
        SCOPED_TRACE(menuShown ? "menu shown" : "menu hidden");
        // Toggled in the first pass only. The row tap there closes the menu, so the second pass
        // starts with it hidden and needs no toggle.
        if (menuShown) container->revealToggle(false);
        settle();
        EXPECT_EQ(pad->isLeftActive(), menuShown);
        pad->selectCellAtIndex(0);
        settle();
        // Left is the resting position with the menu closed. Both passes must end there with the
        // language screen on top: a shown menu is closed, and a hidden one is not opened by the
        // tap.
        EXPECT_EQ(container->frontViewPosition(), ui::FrontViewPosition::Left);
        EXPECT_TRUE(
            std::dynamic_pointer_cast<LanguageViewController_iPad>(nav->topViewController()));
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

// The language and measure screens leave by popping themselves; the language screen's own refill
// takes the new language's title.
TEST_F(Options, LanguageAndMeasureScreensPopThemselves) {
    show();
    struct Case {
        const char* name;
        std::shared_ptr<ui::ViewController> screen;
        std::function<void()> leave;
    };
    // Both screens stay owned here after they are popped, which lets the language screen be asked
    // to refill below while it is off the stack.
    auto language = LanguageViewController_iPhone::create();
    auto measure = MeasureChangeViewController_iPhone::create();
    const std::vector<Case> cases = {
        {"language", language, [&] { language->topViewWilDidBackCustom(); }},
        {"measure", measure, [&] { measure->topViewWilDidBackCustom(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nav->pushViewController(c.screen, false);
        settle();
        ASSERT_EQ(nav->topViewController(), c.screen);
        c.leave();
        settle();
        EXPECT_EQ(nav->topViewController(), options);
    }
    // Only the localization manager changes language here, and the screen's handler is then called
    // directly, so the German title comes from that refill. Six rows afterwards show that the data
    // was replaced and not appended to, which would give twelve.
    DXULocalizationManager::shared()->switchLanguage("de");
    language->languageChangeNotification();
    EXPECT_EQ(language->title(), "Sprache");
    EXPECT_EQ(language->tableData().size(), 6u);
}

// The white menu button in place of the back button toggles the menu; the bar drags the
// container; a swipe right opens the menu and a swipe left the right-hand side.
TEST_F(Options, TheMenuButtonBarAndSwipesMoveTheContainer) {
    show();
    auto item = options->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(item);
    auto button = std::dynamic_pointer_cast<ui::Button>(item->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame().size, (gfx::Size{60, 40}));
    EXPECT_EQ(button->titleForState(ui::ControlState::Normal), MenuBarButton::kGlyph);
    EXPECT_EQ(button->titleColorForState(ui::ControlState::Normal), gfx::Color::white());
    const auto& bar = nav->navigationBar()->gestureRecognizers();
    const std::shared_ptr<ui::GestureRecognizer> pan = container->panGestureRecognizer();
    // Looks for the container's own recognizer object by identity, as another pan recognizer on
    // the bar would not move this container.
    EXPECT_NE(std::find(bar.begin(), bar.end(), pan), bar.end());
    struct Case {
        const char* name;
        // The actions capture by reference and reach options through the fixture when they run, so
        // they act on the screen of the latest show(), not on the one present when the list was
        // made.
        std::function<void()> act;
        ui::FrontViewPosition position;
    };
    const std::vector<Case> cases = {
        {"menu button",
         [&] {
             // Fetched again instead of using the button checked above, which belongs to the
             // hierarchy that show() replaces in the loop.
             std::dynamic_pointer_cast<ui::Button>(
                 options->navigationItem()->leftBarButtonItem()->customView())
                 ->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
         },
         ui::FrontViewPosition::Right},
        {"swipe right",
         [&] { driver().swipe(options->view(), ui::SwipeGestureRecognizer::Direction::Right); },
         ui::FrontViewPosition::Right},
        {"swipe left",
         [&] { driver().swipe(options->view(), ui::SwipeGestureRecognizer::Direction::Left); },
         ui::FrontViewPosition::LeftSide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds everything for each case, because the action before it has moved the container
        // and each position is expected from the closed state.
        show();
        c.act();
        settle();
        EXPECT_EQ(container->frontViewPosition(), c.position);
    }
}

}  // namespace
