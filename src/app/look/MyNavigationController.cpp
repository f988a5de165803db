/*
 * Writes the navigation bar's look into a shared appearance record keyed by this class name, so
 * individual controllers need no styling of their own. Sizes depend on the device, which is asked
 * once per call.
 */
#include "app/look/MyNavigationController.h"

#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "app/look/UIImageColor.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"

std::shared_ptr<MyNavigationController> MyNavigationController::create(
    std::shared_ptr<ui::ViewController> root) {
    return std::make_shared<MyNavigationController>(std::move(root));
}

void MyNavigationController::setup() {
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);

    const ui::Device& device = ui::Device::current();
    const bool pad = device.isPad();
    // Taken by reference: the assignments below must reach the shared record, not a copy.
    auto& look = ui::NavigationBar::appearanceWhenContainedIn(kClassName);

    auto background = UIImageColor::imageWithColor(UIColorCustomColor::topViewColor(),
                                                   {pad ? 1024.0 : 320.0, 50});
    // If no image could be made, the background already in the record stays.
    if (background) look.backgroundImage = background->resizableImage({1, 0, 1, 0});
    // A clear image in place of the hairline under the bar.
    look.shadowImage = gfx::Image::filled(gfx::Color::clear(), {1, 1});

    double titleSize = 19;
    // The title is 19 on a phone, 24 on a tablet from system version 7.0 on, and 21 on an older
    // tablet.
    if (pad) titleSize = device.systemVersionNumber() >= 7.0 ? 24 : 21;
    look.titleFont = UIFontMyFont::HelveticaNeueMedium(titleSize);
    look.titleColor = gfx::Color::white();
    look.titleShadowColor = gfx::Color::clear();
    look.titleShadowOffset = {0, 0};
}
