#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/core/AppSettings.h"
#include "app/core/Model.h"
#include "app/shell/ReminderManager.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TimeZone.h"
#include "platform/svc/EventEditViewController.h"
#include "platform/svc/EventStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TerminalFrontEnd.h"
#include "platform/ui/Window.h"
#include "support/HostileNumbers.h"

namespace {

class Reminders : public ::testing::Test {
  protected:
    void SetUp() override {
        base::TimeZone::setDefault(base::TimeZone::named("Europe/Berlin"));
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    }
    void TearDown() override { base::TimeZone::setDefault(std::nullopt); }

    static base::Time at(int year, int month, int day, int hour, int minute, int second) {
        base::DateComponents c;
        c.year = year;
        c.month = month;
        c.day = day;
        c.hour = hour;
        c.minute = minute;
        c.second = second;
        return base::Calendar().date(c);
    }
    static void setNow(base::Time t) {
        std::dynamic_pointer_cast<base::ManualClock>(base::Clock::current())->set(t);
    }
    // "<day of month> <hh:mm:ss>" of each pending notification, local time.
    static std::vector<std::string> pending() {
        std::vector<std::string> out;
        for (const auto& n : ui::Application::shared().scheduledLocalNotifications()) {
            auto c = base::Calendar().components(n.fireDate);
            char text[32];
            std::snprintf(text, sizeof text, "%d %02d:%02d:%02d", c.day, c.hour, c.minute,
                          c.second);
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(Reminders, ArmingSchedulesFiveAtHalfPastTenWithTheArmingSecond) {
    struct Case {
        const char* name;
        base::Time now;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"afternoon",
         at(2026, 3, 2, 15, 42, 17),
         {"4 10:30:17", "6 10:30:17", "9 10:30:17", "13 10:30:17", "18 10:30:17"}},
        {"before half past ten",
         at(2026, 3, 2, 9, 0, 5),
         {"4 10:30:05", "6 10:30:05", "9 10:30:05", "13 10:30:05", "18 10:30:05"}},
        // Summer time starts on 29 March: still half past ten on the wall clock.
        {"across summer time",
         at(2026, 3, 25, 15, 42, 17),
         {"27 10:30:17", "29 10:30:17", "1 10:30:17", "5 10:30:17", "10 10:30:17"}},
    };
    auto reminders = ReminderManager::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Application::shared().cancelAllLocalNotifications();
        setNow(c.now);
        reminders->turnReminderOn();
        EXPECT_EQ(pending(), c.expected);
    }
    auto list = ui::Application::shared().scheduledLocalNotifications();
    ASSERT_EQ(list.size(), 5u);
    for (std::size_t k = 0; k < list.size(); ++k) {
        EXPECT_EQ(list[k].soundName, ui::LocalNotification::kDefaultSoundName);
        EXPECT_FALSE(list[k].alertBody.empty());
        EXPECT_NE(list[k].alertBody, "txt_notification_text_" + std::to_string(k + 1));
    }
    EXPECT_EQ(list[0].alertBody, "Time for a quick workout! Seven minutes is all it takes.");
}

TEST_F(Reminders, LaunchesSwitchAndTheFlag) {
    auto reminders = ReminderManager::shared();
    setNow(at(2026, 3, 2, 15, 42, 17));
    // First launch: the unset flag reads YES and arms once; reset re-arms: five pending.
    reminders->reset();
    EXPECT_EQ(pending().size(), 5u);
    // Relaunch on D+3: the rest are replaced by a set from D+3.
    setNow(at(2026, 3, 5, 8, 0, 0));
    reminders->reset();
    EXPECT_EQ(pending(), (std::vector<std::string>{"7 10:30:00", "9 10:30:00", "12 10:30:00",
                                                   "16 10:30:00", "21 10:30:00"}));
    // Off cancels everything; a launch with reminders off leaves what is pending alone.
    AppSettings::setBScheduleAlert(false);
    EXPECT_TRUE(pending().empty());
    ui::LocalNotification other{at(2026, 4, 1, 12, 0, 0), "other", ""};
    ui::Application::shared().scheduleLocalNotification(other);
    reminders->reset();
    EXPECT_EQ(pending(), std::vector<std::string>{"1 12:00:00"});
    AppSettings::setBScheduleAlert(true);
    EXPECT_EQ(pending().size(), 6u);
}

// Reminders are the system's: a new process (a fresh application object) still has them, and
// one falling due while running reaches the delegate.
TEST_F(Reminders, PendingOnesOutliveTheProcessAndFallDueToTheDelegate) {
    struct Delegate : ui::ApplicationDelegate {
        void applicationDidReceiveLocalNotification(ui::Application&,
                                                    const base::Value& n) override {
            received.push_back(n["alertBody"].stringValue());
        }
        std::vector<std::string> received;
    };
    setNow(at(2026, 3, 2, 15, 42, 17));
    ReminderManager::shared()->turnReminderOn();
    ui::Application::shared().reset();  // what a restart keeps is in the home
    auto delegate = std::make_shared<Delegate>();
    ui::Application::shared().setDelegate(delegate);
    ASSERT_TRUE(ui::Application::shared().launch());
    EXPECT_EQ(pending().size(), 5u);
    base::RunLoop::main().advance(2 * 86400);
    EXPECT_EQ(delegate->received,
              std::vector<std::string>{"Time for a quick workout! Seven minutes is all it takes."});
    EXPECT_EQ(pending().size(), 4u);
    // A tap on one hands it over and takes it away.
    EXPECT_TRUE(ui::Application::shared().openLocalNotification(0));
    EXPECT_EQ(delegate->received.size(), 2u);
    EXPECT_EQ(pending().size(), 3u);
    EXPECT_FALSE(ui::Application::shared().openLocalNotification(7));
    ui::Application::shared().setDelegate(nullptr);
}

// Re-arming cancels all and schedules five: the file is written once, after the loop's turn, and
// not at all when that leaves it as it was.
TEST_F(Reminders, ReArmingWritesTheFileOnceAfterTheTurn) {
    const auto path =
        base::files::join(base::files::libraryPath(), ui::LocalNotifications::kFileName);
    auto stored = [&path] {
        auto text = base::readTextFile(path);
        return text ? ui::LocalNotifications::parse(text.value())
                    : std::vector<ui::LocalNotification>{};
    };
    auto inode = [&path] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    auto reminders = ReminderManager::shared();
    setNow(at(2026, 3, 2, 15, 42, 17));
    reminders->reset();
    base::RunLoop::main().runPending();
    const auto armed = stored();
    ASSERT_EQ(armed.size(), 5u);
    const auto first = inode();

    reminders->reset();  // the same five again
    base::RunLoop::main().runPending();
    EXPECT_EQ(inode(), first);
    EXPECT_EQ(stored(), armed);

    setNow(at(2026, 3, 3, 8, 0, 1));
    reminders->reset();
    EXPECT_EQ(stored(), armed);  // not yet: the turn goes on
    base::RunLoop::main().runPending();
    const auto rearmed = stored();
    ASSERT_EQ(rearmed.size(), 5u);
    EXPECT_NE(rearmed, armed);
    EXPECT_EQ(rearmed, ui::Application::shared().scheduledLocalNotifications());
}

TEST_F(Reminders, TheStoredListIsReadWithCare) {
    EXPECT_TRUE(ui::LocalNotifications::parse("not json").empty());
    EXPECT_TRUE(ui::LocalNotifications::parse("{}").empty());
    auto list = ui::LocalNotifications::parse(
        R"([{"fireDate": 20, "alertBody": "b"}, 7, {"alertBody": "no date"},)"
        R"( {"fireDate": 10, "alertBody": 3, "soundName": "s"}])");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].fireDate.seconds(), 10);
    EXPECT_EQ(list[0].alertBody, "");
    EXPECT_EQ(list[1].alertBody, "b");
}

// A fire date of any number: it reads to its value, or the stored list is refused whole.
TEST_F(Reminders, AnyFireDateReadsToItsValueOrTheListIsRefused) {
    for (const auto& number : testing_support::hostileNumbers()) {
        SCOPED_TRACE(number.text.substr(0, 60));
        auto list = ui::LocalNotifications::parse(R"([{"fireDate": )" + number.text +
                                                  R"(, "alertBody": "b"}])");
        if (!number.value) {
            EXPECT_TRUE(list.empty());
            continue;
        }
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].fireDate.seconds(), *number.value);
        EXPECT_EQ(list[0].alertBody, "b");
    }
}

}  // namespace

namespace {

// The calendar feature: the editor over the container's front after access; refused, nothing.
TEST(ReminderCalendar, TheWorkoutEventOpensInTheEditorOnlyWithAccess) {
    auto front = std::make_shared<ui::ViewController>();
    auto container =
        std::make_shared<ui::SlideOutViewController>(std::make_shared<ui::ViewController>(), front);
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    base::RunLoop::main().advance(1);

    svc::EventStore::setAccessAnswer(false);
    ReminderManager::scheduleWorkout();
    base::RunLoop::main().advance(1);
    EXPECT_FALSE(front->presentedViewController());

    svc::EventStore::setAccessAnswer(true);
    const auto start = base::Clock::current()->now();
    ReminderManager::scheduleWorkout();
    base::RunLoop::main().advance(1);
    auto editor =
        std::dynamic_pointer_cast<svc::EventEditViewController>(front->presentedViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->event().title, "Dorvex workout");
    EXPECT_EQ(editor->event().endDate - editor->event().startDate, 600);
    EXPECT_GE(editor->event().startDate, start);  // now, when the access answer came
    EXPECT_LE(editor->event().startDate, start + 1);
    editor->save();
    base::RunLoop::main().advance(1);
    EXPECT_FALSE(front->presentedViewController());
    ASSERT_EQ(svc::EventStore::savedEvents().size(), 1u);
    EXPECT_EQ(svc::EventStore::savedEvents()[0].calendar, svc::EventStore::kDefaultCalendarTitle);

    // Opened again, the default calendar's line names it once, and the terminal's `back`
    // leaves the editor as its Cancel does: nothing more is saved.
    ReminderManager::scheduleWorkout();
    base::RunLoop::main().advance(1);
    ASSERT_TRUE(front->presentedViewController());
    std::ostringstream out;
    ui::TerminalFrontEnd terminal(out);
    EXPECT_TRUE(terminal.execute("expect Calendar"));
    terminal.printScreenIfChanged();
    EXPECT_EQ(out.str().find("Calendar Calendar"), std::string::npos) << out.str();
    EXPECT_TRUE(terminal.execute("back")) << out.str();
    base::RunLoop::main().advance(1);
    EXPECT_FALSE(front->presentedViewController());
    EXPECT_EQ(svc::EventStore::savedEvents().size(), 1u);
}

}  // namespace
