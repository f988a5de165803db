#include "app/launch/DXScreenLinks.h"

#include <memory>

#include "app/shell/ReminderManager.h"
#include "app/shell/options/MeasureChangeViewController.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlideOutViewController.h"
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

}  // namespace

std::optional<std::string> DXScreenLinks::parse(const std::string& url) {
    auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    std::string rest = url.substr(schemeEnd + 3);
    auto slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    if (base::text::lowercase(rest.substr(0, slash)) != kHost) return std::nullopt;
    std::string path = rest.substr(slash + 1);
    if (path.rfind(kOpenPrefix, 0) != 0) return std::nullopt;
    std::string screen = path.substr(std::string(kOpenPrefix).size());
    // Nothing after the name: no query, no fragment, no further path.
    screen = screen.substr(0, screen.find_first_of("?#/"));
    return screen;
}

bool DXScreenLinks::handleURL(const std::string& url) {
    BASE_DCHECK_MAIN_THREAD();
    auto screen = parse(url);
    if (!screen) return false;
    if (*screen == "measure") {
        openMeasure();
    } else if (*screen == "calendar") {
        ReminderManager::scheduleWorkout();
    } else {
        LOG_WARNING("app link: no screen is called '{}'", *screen);
    }
    return true;
}
