#pragma once

#include <cmath>

#include <memory>
#include <string>

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Stylesheet.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "social/frame/QVSStyleRenderer.h"

// Placement helpers the sign-in screens share.
namespace qvslogin {

// The first field's top on a phone, and the least it gets on a tablet.
inline constexpr double kTop = 15;

// x that centres a view of `width` in `area`: the difference truncated, then halved toward zero.
inline double centredX(double area, double width) {
    return std::trunc(std::trunc(area - width) / 2);
}

// Keeps the view's size; moves its origin.
inline void place(ui::View& view, double x, double y) {
    auto frame = view.frame();
    frame.origin = {x, y};
    view.setFrame(frame);
}

inline void placeCentred(ui::View& view, double area, double y) {
    place(view, centredX(area, view.frame().size.width), y);
}

// A text field styled by a class of the social stylesheet.
inline std::shared_ptr<ui::TextField> styledField(const std::string& styleClass,
                                                  const std::string& placeholder) {
    auto field = std::make_shared<ui::TextField>();
    field->setStyleClass(styleClass);
    ui::Stylesheet::shared().apply(*field, styleClass);
    field->setPlaceholder(placeholder);
    return field;
}

// The hairline under a text field: RGB(200, 199, 204), one device pixel.
inline std::shared_ptr<ui::View> fieldHairline() {
    auto line = std::make_shared<ui::View>();
    line->setBackgroundColor(gfx::Color::from8Bit(200, 199, 204));
    line->setOpaque(true);
    return line;
}

inline void placeHairlineUnder(ui::View& line, const ui::View& field) {
    auto f = field.frame();
    line.setFrame({{f.origin.x, f.maxY()}, {f.size.width, 1 / ui::Device::current().scale()}});
}

// A button styled by `styleClass`, titled with the screen's text for `titleKey`, added to the
// screen's content view; a tap calls `action` while the screen lives.
template <class Screen>
std::shared_ptr<ui::Button> addStyledButton(
    Screen& screen, const char* styleClass, const char* titleKey,
    void (Screen::*action)(const std::shared_ptr<ui::Control>&)) {
    auto button = QVSStyleRenderer::buildCustomButtonWithClass(styleClass);
    button->setTitle(screen.localizedStringWithKey(titleKey), ui::ControlState::Normal);
    button->addTarget(screen.shared_from_this(), base::bindWeak(&screen, action),
                      ui::ControlEvent::TouchUpInside);
    screen.contentView()->addSubview(button);
    return button;
}

}  // namespace qvslogin
