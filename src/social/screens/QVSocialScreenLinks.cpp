/*
 * Terminal links under one host are routed by path to a screen that is presented modally over the
 * front-most one. Both routes begin with topScreen() and give up with a logged warning when it
 * finds nothing to present from. The collage reports its picture through a completion that shows
 * an alert, while the sign-in is filled from the shared secure store and has the default flow as
 * its delegate.
 */
#include "social/screens/QVSocialScreenLinks.h"

#include <cmath>
#include <memory>

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/TerminalLinks.h"
#include "platform/ui/Window.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSSession.h"
#include "social/frame/QVSContainerController.h"
#include "social/frame/QVSNavigationController.h"
#include "social/frame/QVSocialFlow.h"
#include "social/screens/QVSCollageViewController.h"
#include "social/screens/QVSLastUserLoginViewController.h"

namespace {

// Follows the chain of presented screens from the key window's root to its end, so that a new
// screen goes over a modal that is already up. The result is null without a key window or a root
// controller, so callers must check it.
std::shared_ptr<ui::ViewController> topScreen() {
    auto window = ui::Application::shared().keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

void tellCollageMade(const std::shared_ptr<gfx::Image>& image) {
    // The image size is in points, so it is multiplied by the scale: 320 points at scale 2 give
    // 640 pixels. Rounding keeps a product such as 319.99 from being shown as 319.
    auto pixels = [&](double points) {
        return std::to_string(std::lround(points * image->scale()));
    };
    auto alert =
        std::make_shared<ui::AlertView>("Collage",
                                        "Made a picture of " + pixels(image->size().width) + " × " +
                                            pixels(image->size().height) + " pixels",
                                        nullptr, "OK", std::vector<std::string>{});
    alert->show();
}

// Over whatever the application window shows, in a stack of its own with a Close button.
void presentCollage() {
    auto top = topScreen();
    if (!top) {
        LOG_WARNING("social link: no screen to show the collage over");
        return;
    }
    auto collage = std::make_shared<QVSCollageViewController>();
    // The image may be null, and then no alert follows; tellCollageMade() uses it without a check
    // of its own. The lambda captures nothing, so it doesn't keep the collage alive.
    collage->setCompletion([](std::shared_ptr<gfx::Image> image) {
        if (image) tellCollageMade(image);
    });
    auto nav = std::make_shared<QVSNavigationController>(collage);
    collage->addLeftBarButtonWithTitle(collage->localizedStringWithKey("_loc:ButtonClose"));
    top->presentViewController(nav, true);
}

}  // namespace

void QVSocialScreenLinks::registerTerminalLinks(const std::string& scheme) {
    ui::TerminalLinks::registerHandler(
        scheme, kHost,
        [](const ui::TerminalLinks::Link& link) {
            // The handler builds and presents screens, which has to happen on the main thread.
            BASE_DCHECK_MAIN_THREAD();
            if (link.path == kCollagePath) {
                presentCollage();
                return;
            }
            if (link.path == kLastUserPath) {
                openLastUserLogin();
                return;
            }
            LOG_WARNING("social link: no screen named '{}'", link.path);
        },
        {{kCollagePath, "the before/after collage"}, {kLastUserPath, "the last user's sign-in"}});
}

void QVSocialScreenLinks::openLastUserLogin() {
    auto top = topScreen();
    if (!top) {
        LOG_WARNING("social link: no screen to open the last-user sign-in from");
        return;
    }
    auto flow = QVSocialFlow::defaultFlow();
    auto login = std::make_shared<QVSLastUserLoginViewController>();
    // A stored login is optional: without one the screen still opens, just with no user info set.
    if (auto shared = QVSSession::userInfoFromSharedSecureStore())
        login->setUserInfo(QVSUserInfo::userInfoFromDictionary(*shared));
    login->setDelegate(flow);
    login->addLeftBarButtonWithTitle(
        QVSLocalizer::localizer()->localizedStringWithKey(QVSocialFlow::kCloseTitleKey),
        QVSocialFlow::kLoginCancelStyle);
    // Held by its base type, because on a tablet the navigation stack is then replaced by a
    // container around it. The page-sheet style is set on that container, since the container is
    // what gets presented.
    std::shared_ptr<ui::ViewController> stack = QVSNavigationController::create(login);
    if (ui::Device::current().isPad()) {
        stack = QVSContainerController::create(stack);
        stack->setModalPresentationStyle(ui::ModalPresentationStyle::PageSheet);
    }
    top->presentViewController(stack, true);
}
