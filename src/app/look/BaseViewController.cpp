/*
 * Gives a screen two ways back when its view loads, a bar button and a right swipe, and sends both
 * through leftButtonPressed(). As that method is virtual, one override changes both. A subclass
 * with its own viewDidLoad() must call this one to get them.
 */
#include "app/look/BaseViewController.h"

#include "app/look/UIFontMyFont.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/View.h"

void BaseViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();

    auto back = ui::Button::create(ui::Button::Type::Custom, {0, 0, 60, 40});
    back->setTitle(std::string(kBackGlyph), ui::ControlState::Normal);
    back->setTitle(std::string(kBackGlyph), ui::ControlState::Highlighted);
    // Without the icon font the button keeps its own font and shows the glyph as a plain letter.
    if (auto font = UIFontMyFont::iconsFont(30)) back->setFont(*font);
    back->setTitleColor(gfx::Color::white());
    back->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    back->setTitleEdgeInsets({0, -47, 0, 0});
    // The callback holds the screen weakly, since the screen keeps the button through its
    // navigation item and a strong capture could form a cycle. shared_from_this() requires a
    // shared_ptr to own the screen before its view loads.
    back->addTarget(
        shared_from_this(),
        base::bindWeak(this,
                       [](BaseViewController& self, const std::shared_ptr<ui::Control>& sender) {
                           self.leftButtonPressed(std::dynamic_pointer_cast<ui::Button>(sender));
                       }),
        ui::ControlEvent::TouchUpInside);
    navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(back));

    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>();
    swipe->setDirection(ui::SwipeGestureRecognizer::Direction::Right);
    swipe->addTarget(shared_from_this(), base::bindWeak(this, &BaseViewController::onUserSwiped));
    view()->addGestureRecognizer(swipe);
}

void BaseViewController::leftButtonPressed(const std::shared_ptr<ui::Button>& /*sender*/) {
    // Outside a navigation stack there is nothing to go back to.
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void BaseViewController::onUserSwiped() {
    // A swipe has no button, so overrides of leftButtonPressed() must accept a null sender.
    leftButtonPressed(nullptr);
}
