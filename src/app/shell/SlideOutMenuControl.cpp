#include "app/shell/SlideOutMenuControl.h"

#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PanGestureRecognizer.h"

std::shared_ptr<ui::SlideOutViewController> SlideOutMenuControl::containerOf(
    const ui::ViewController& vc) {
    for (auto p = vc.parentViewController(); p; p = p->parentViewController())
        if (auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(p)) return reveal;
    return nullptr;
}

void SlideOutMenuControl::install(
    ui::ViewController& screen,
    const std::shared_ptr<ui::SlideOutViewControllerDelegate>& delegate) {
    auto reveal = containerOf(screen);
    if (reveal) {
        if (auto nav = screen.navigationController())
            nav->navigationBar()->addGestureRecognizer(reveal->panGestureRecognizer());
        reveal->setDelegate(delegate);
    }
    auto menu = ui::Button::create(ui::Button::Type::Custom, {0, 0, 60, 40});
    menu->setTitle(std::string(kMenuGlyph), ui::ControlState::Normal);
    menu->setTitle(std::string(kMenuGlyph), ui::ControlState::Selected);
    if (auto font = UIFontMyFont::iconsFont(35)) menu->setFont(*font);
    menu->setTitleColor(UIColorCustomColor::textRedColor(), ui::ControlState::Normal);
    menu->setTitleColor(UIColorCustomColor::textRedColor(), ui::ControlState::Selected);
    menu->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    menu->setTitleEdgeInsets({0, -35, 0, 0});
    std::weak_ptr<ui::SlideOutViewController> weakReveal = reveal;
    menu->addTarget(
        screen.shared_from_this(),
        [weakReveal](const std::shared_ptr<ui::Control>&) {
            if (auto r = weakReveal.lock()) r->revealToggle(true);
        },
        ui::ControlEvent::TouchUpInside);
    screen.navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(menu));
}

void SlideOutMenuControl::closeMenuIfShown(ui::ViewController& screen, bool isLeftActive) {
    if (!isLeftActive) return;
    if (auto reveal = containerOf(screen)) reveal->revealToggle(true);
}
