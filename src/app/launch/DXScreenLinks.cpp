/*
 * Turns a terminal link into a screen: registration hands handle() to ui::TerminalLinks, and
 * handle() compares the link's path and calls the matching opener. Openers that push take their
 * stack from frontStack(), which may first send the menu home. The share openers take topScreen()
 * instead, which changes nothing in the stack. The window is looked up afresh for each link,
 * because the front can change between two of them. An opener that finds no stack, screen or
 * workout logs a warning and returns, so a bad link leaves the screens without the new one.
 */
#include "app/launch/DXScreenLinks.h"

#include <charconv>
#include <memory>
#include <optional>

#include "app/builder/BuilderScreens.h"
#include "app/builder/builder/BaseExercisesViewController.h"
#include "app/builder/download/DownloadViewController.h"
#include "app/builder/readyworkout/WorkoutViewController.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/share/DXActivitySharingViewController.h"
#include "app/share/DXShareUtil.h"
#include "app/shell/ReminderManager.h"
#include "app/shell/menu/LeftMenuViewController.h"
#include "app/shell/options/MeasureChangeViewController.h"
#include "app/workouts/DXWorkoutInfoViewController.h"
#include "app/workouts/DownloadFileManager.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "app/workouts/dialogs/DialogsHandler.h"
#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TerminalLinks.h"
#include "platform/ui/Window.h"
#include "social/frame/QVSNavigationController.h"

namespace {

// Null both when there is no key window and when its root is another kind of controller, since
// casting a null pointer gives null again; callers need one check only.
std::shared_ptr<ui::SlideOutViewController> slideOut() {
    auto window = ui::Application::shared().keyWindow();
    return std::dynamic_pointer_cast<ui::SlideOutViewController>(
        window ? window->rootViewController() : nullptr);
}

// The navigation stack in the container's front.
std::shared_ptr<ui::NavigationController> shownStack() {
    auto window = ui::Application::shared().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(root);
    // Without a slide-out container the root itself is tried as the front, so a window whose root
    // is a plain navigation stack works too.
    auto front = reveal ? reveal->frontViewController() : root;
    return std::dynamic_pointer_cast<ui::NavigationController>(front);
}

// The application stack where the linked screens are pushed. Over the social screens (their
// stack has the social bars, or the front is a container) the menu's home route runs first, so
// the social look ends with the social screens.
std::shared_ptr<ui::NavigationController> frontStack() {
    auto stack = shownStack();
    // Only a non-null stack that is not the social one returns here; a null stack also goes on to
    // the home route below.
    if (stack && !std::dynamic_pointer_cast<QVSNavigationController>(stack)) return stack;
    auto reveal = slideOut();
    auto menu =
        reveal ? std::dynamic_pointer_cast<LeftMenuViewController>(reveal->rearViewController())
               : nullptr;
    // With no menu there is no way home, so the first result is returned as it was: null, or the
    // social stack.
    if (!menu) return stack;
    // The home route has to run before the second lookup: it can change the front, and the stack
    // found above would then be the old one.
    menu->didHome();
    return shownStack();
}

// Finds the stack before it creates the screen, so nothing is built when there is nowhere to push
// it.
void openMeasure() {
    auto stack = frontStack();
    if (!stack) {
        LOG_WARNING("app link: no navigation stack in front for the measure screen");
        return;
    }
    std::shared_ptr<ui::ViewController> screen;
    if (ui::Device::current().isPad())
        screen = MeasureChangeViewController_iPad::create();
    else
        screen = MeasureChangeViewController_iPhone::create();
    stack->pushViewController(screen, true);
}

// The caller has already built the screen when the stack is looked up here; with no stack it is
// not shown. The second argument serves only the warning.
void push(const std::shared_ptr<ui::ViewController>& screen, const char* what) {
    auto stack = frontStack();
    if (!stack) {
        LOG_WARNING("app link: no navigation stack in front for the {} screen", what);
        return;
    }
    stack->pushViewController(screen, true);
}

void openBuilder() {
    if (ui::Device::current().isPad())
        push(BaseExercisesViewController_iPad::create("BaseExercisesViewController_iPad"),
             "builder");
    else
        push(BaseExercisesViewController_iPhone::create("BaseExercisesViewController_iPhone"),
             "builder");
}

// The tablet ready-workout screen hands its steps to its opener: here the player replaces it.
class ReadyWorkoutOpener : public WorkoutDelegate {
  public:
    void workoutViewController_iPadDidCloseWithLessons(
        const std::vector<RealtimeTimedLesson>& lessons) override {
        // The stack is looked up when the steps arrive, not when the screen was opened, so the
        // player goes to whatever is in front by then.
        pushBuiltWorkoutPlayer(frontStack(), lessons);
    }
    // Its close control, or the steps handed over: the screen leaves when it is still on top
    // (a player already pushed stays).
    void workoutViewController_iPadDidClose() override {
        // Uses shownStack() rather than frontStack(), because closing a screen must not set off
        // the menu's home route.
        auto stack = shownStack();
        if (stack &&
            std::dynamic_pointer_cast<WorkoutViewController_iPad>(stack->topViewController()))
            stack->popViewControllerAnimated(true);
    }
};

// Accepts the text only if all of it is one decimal integer that fits 64 bits. "42" gives 42 and
// "-5" gives -5; "42a" stops at the letter before the end, and empty text, " 42", "+42" or a
// number out of range give nullopt.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::int64_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

void openReadyWorkout(const std::string& id) {
    auto number = wholeNumber(id);
    // Text that is not a number gets a default-constructed group, so it goes through the same
    // check as the result of a lookup.
    auto group =
        number ? RealtimeLessonsGroup::lessonsGroupByGroupId(*number) : RealtimeLessonsGroup();
    if (!group) {
        LOG_WARNING("app link: no workout '{}'", id);
        return;
    }
    auto workout = std::make_shared<RealtimeLessonsGroup>(group);
    if (ui::Device::current().isPad()) {
        // The opener has no fields, so one object serves every screen. Being static, it outlives
        // this call however the screen holds its delegate.
        static const auto opener = std::make_shared<ReadyWorkoutOpener>();
        auto screen = WorkoutViewController_iPad::create("WorkoutViewController_iPad", workout);
        screen->setDelegate(opener);
        push(screen, "ready workout");
    } else {
        push(WorkoutViewController_iPhone::create("WorkoutViewController_iPhone", workout),
             "ready workout");
    }
}

void openDownload() {
    if (ui::Device::current().isPad())
        push(DownloadViewController_iPad::create("DownloadViewController_iPad"), "download");
    else
        push(DownloadViewController_iPhone::create("DownloadViewController_iPhone"), "download");
}

// The screen on top of the front stack, else the window's root screen.
std::shared_ptr<ui::ViewController> topScreen() {
    // An empty stack falls through to the window's root. Looking only at what is shown keeps a
    // share over the social screens on those screens.
    if (auto stack = shownStack(); stack && stack->topViewController())
        return stack->topViewController();
    auto window = ui::Application::shared().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

void openShare() {
    auto top = topScreen();
    if (!top) {
        LOG_WARNING("app link: no screen to share from");
        return;
    }
    DXShareUtil::runShareUtilOnViewController(top);
}

void openShareActivity() {
    auto top = topScreen();
    if (!top) {
        LOG_WARNING("app link: no screen for the activity share");
        return;
    }
    ui::PopupPresenter::presentPopupViewController(top, DXActivitySharingViewController::create(),
                                                   ui::PopupAnimation::Fade, {},
                                                   ui::PopupAppearanceCalls::Sent);
}

// The player over the steps with a dialog handler, pushed as the workout info screen pushes it.
void pushDialogsPlayer(const std::vector<RealtimeTimedLesson>& steps,
                       const RealtimeLessonsGroup& workout) {
    // This runs once the download has finished, so the stack is looked up now; the user may have
    // moved to another screen since the link was opened.
    auto stack = frontStack();
    if (!stack) {
        LOG_WARNING("app link: no navigation stack in front for the workout");
        return;
    }
    auto made = RealtimeLessonsGroupViewController::playerForDevice(steps);
    // A refusal is shown to the user and ends here, before anything is pushed.
    if (!made) {
        RealtimeLessonsGroupViewController::showRefusal(made.error());
        return;
    }
    auto player = *made;
    player->setChangeLightMode(true);
    player->setTempo(2);
    player->setCurrentRealtimeLessonsGroup(workout);
    const auto& screens = stack->viewControllers();
    // The delegate is the bottom screen of the stack, or null when that screen does not implement
    // the interface. The check matters because front() on an empty vector is undefined.
    if (!screens.empty())
        player->setDelegate(
            std::dynamic_pointer_cast<RealtimeLessonsViewControllerDelegate>(screens.front()));
    player->setDialogsHandler(DialogsHandler::create());
    stack->pushViewController(player, true);
}

// Checks from cheap to costly: the number, the workout, its steps, and only then the download. The
// player is pushed from the success callback.
void openDialogs(const ui::TerminalLinks::Link& link) {
    auto fields = link.parameters();
    auto field = fields.find("workout_id");
    // A missing workout_id and one that is not a number both become nullopt and share the warning
    // below.
    auto id = field == fields.end() ? std::nullopt : wholeNumber(field->second);
    if (!id) {
        LOG_WARNING("app link: open/dialogs needs a numeric workout_id");
        return;
    }
    RealtimeLessonsGroup workout = RealtimeLessonsGroup::lessonsGroupByGroupId(*id);
    if (!workout) {
        LOG_WARNING("app link: no workout {}", *id);
        return;
    }
    auto steps = DXWorkoutInfoViewController::timedLessonsOf(workout);
    // Validating before the download means that a workout the player would refuse fetches no
    // files.
    if (auto status = RealtimeLessonsGroupViewController::validateLessons(steps); !status) {
        RealtimeLessonsGroupViewController::showRefusal(status.error());
        return;
    }
    // Both lambdas may run after this function has returned, so the first captures the steps and
    // the workout by value. On failure only a log line is written and no player appears.
    DownloadFileManager::sharedManager()->downloadFilesForLessons(
        DXWorkoutInfoViewController::exercisesOf(steps),
        [steps, workout] { pushDialogsPlayer(steps, workout); },
        [] { LOG_INFO("Lessons failed to download"); });
}

void handle(const ui::TerminalLinks::Link& link) {
    BASE_DCHECK_MAIN_THREAD();
    if (link.path == "open/measure") {
        openMeasure();
    } else if (link.path == "open/builder") {
        openBuilder();
    } else if (link.path == "open/readyworkout") {
        // The parameters are kept in a local because operator[] needs a map it can change: a
        // missing workout_id is inserted as an empty string, which wholeNumber() refuses, so the
        // link ends in the "no workout" warning.
        auto fields = link.parameters();
        openReadyWorkout(fields["workout_id"]);
    } else if (link.path == "open/download") {
        openDownload();
    } else if (link.path == "open/calendar") {
        ReminderManager::scheduleWorkout();
    } else if (link.path == "open/share") {
        openShare();
    } else if (link.path == "open/shareactivity") {
        openShareActivity();
    } else if (link.path == "open/dialogs") {
        openDialogs(link);
    } else {
        LOG_WARNING("app link: no screen is called '{}'", link.path);
    }
}

}  // namespace

// The table pairs links with descriptions, while the routing is done by the comparisons in
// handle(). A new screen therefore needs a branch there as well as a row here.
void DXScreenLinks::registerTerminalLinks(const std::string& scheme) {
    ui::TerminalLinks::registerHandler(
        scheme, kHost, handle,
        {{"open/measure", "the measure-system screen"},
         {"open/builder", "the workout builder"},
         {"open/readyworkout?workout_id=<id>", "a ready workout of the builder"},
         {"open/download", "download all exercise files"},
         {"open/calendar", "a workout reminder in the calendar editor"},
         {"open/share", "the share sheet"},
         {"open/shareactivity", "the activity share popup and its sheet"},
         {"open/dialogs?workout_id=<id>", "a workout with its timed questions"}});
}
