#include "app/launch/DXScreenLinks.h"

#include <memory>

#include "app/share/DXActivitySharingViewController.h"
#include "app/share/DXShareUtil.h"
#include "app/shell/ReminderManager.h"
#include "app/shell/options/MeasureChangeViewController.h"
#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPresenter.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TerminalLinks.h"
#include "platform/ui/Window.h"

namespace {

// The navigation stack in the container's front, where pushed screens go.
std::shared_ptr<ui::NavigationController> frontStack() {
    auto window = ui::Application::shared().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(root);
    auto front = reveal ? reveal->frontViewController() : root;
    return std::dynamic_pointer_cast<ui::NavigationController>(front);
}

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

// The screen on top of the front stack, else the window's root screen.
std::shared_ptr<ui::ViewController> topScreen() {
    if (auto stack = frontStack(); stack && stack->topViewController())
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

void handle(const ui::TerminalLinks::Link& link) {
    BASE_DCHECK_MAIN_THREAD();
    if (link.path == "open/measure") {
        openMeasure();
    } else if (link.path == "open/calendar") {
        ReminderManager::scheduleWorkout();
    } else if (link.path == "open/share") {
        openShare();
    } else if (link.path == "open/shareactivity") {
        openShareActivity();
    } else {
        LOG_WARNING("app link: no screen is called '{}'", link.path);
    }
}

}  // namespace

void DXScreenLinks::registerTerminalLinks(const std::string& scheme) {
    ui::TerminalLinks::registerHandler(scheme, kHost, handle);
}
