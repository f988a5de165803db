/*
 * Creates the social navigation stack and sets the look its bars share. The look is set per
 * container class name, not per bar, so one call of the set-up covers both kinds of stack.
 */
#include "app/shell/MyQVSNavigationController.h"

#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"

std::shared_ptr<MyQVSNavigationController> MyQVSNavigationController::create(
    std::shared_ptr<ui::ViewController> root) {
    return std::make_shared<MyQVSNavigationController>(std::move(root));
}

void MyQVSNavigationController::setup() {
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);

    double size = ui::Device::current().isPad() ? 24 : 19;
    // Without the named font the system font steps in at the same size, so titles stay at 19 or
    // 24.
    auto font = gfx::Font::named(kTitleFontName, size).value_or(gfx::Font::systemFont(size));
    // Our stack is a library stack too, so both class names get the look.
    for (const char* container : {kLibraryClassName, kClassName}) {
        // Must stay a reference: changes to a copy would not reach the shared look.
        auto& look = ui::NavigationBar::appearanceWhenContainedIn(container);
        look.titleFont = font;
        look.titleColor = gfx::Color::black();
        look.titleShadowColor = gfx::Color::clear();
        look.titleShadowOffset = {0, 0};
    }
}
