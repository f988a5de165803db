/*
 * Builds a custom button whose picture is a letter drawn in the icons font, and wraps it as a bar
 * item.
 */
#include "app/look/MenuBarButton.h"

#include <string>

#include "app/look/UIFontMyFont.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"

std::shared_ptr<ui::BarButtonItem> MenuBarButton::make(const std::shared_ptr<const void>& owner,
                                                       const gfx::Color& color,
                                                       ui::Control::Action action) {
    auto menu = ui::Button::create(ui::Button::Type::Custom, {0, 0, 60, 40});
    menu->setTitle(std::string(kGlyph), ui::ControlState::Normal);
    // Normal and selected get the same title and colour, so selecting the button does not change
    // its look.
    menu->setTitle(std::string(kGlyph), ui::ControlState::Selected);
    // Without the icons font the button keeps its own font and shows a plain letter.
    if (auto font = UIFontMyFont::iconsFont(35)) menu->setFont(*font);
    menu->setTitleColor(color, ui::ControlState::Normal);
    menu->setTitleColor(color, ui::ControlState::Selected);
    menu->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    menu->setTitleEdgeInsets({0, -35, 0, 0});
    menu->addTarget(owner, std::move(action), ui::ControlEvent::TouchUpInside);
    return std::make_shared<ui::BarButtonItem>(menu);
}
