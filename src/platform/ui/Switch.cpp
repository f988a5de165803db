/*
 * Draws and flips an on/off control. A tap changes the state and sends ValueChanged, while setOn
 * changes it without sending the action.
 */
#include "platform/ui/Switch.h"

#include "platform/gfx/Context.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

Switch::Switch() : Control(gfx::Rect{0, 0, 51, 31}) {}
// Takes the origin alone; the size given is replaced by 51 by 31.
Switch::Switch(gfx::Rect frame) : Control({frame.origin, {51, 31}}) {}

void Switch::setOn(bool on, bool) {
    on_ = on;
}

void Switch::tapped(gfx::Point) {
    on_ = !on_;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Switch::drawContent(gfx::Context& ctx) const {
    gfx::Rect b = bounds();
    double r = b.height() / 2;
    // The tint colours the track when on; the off track is light grey in either case.
    ctx.setFillColor(on_ ? onTint_.value_or(gfx::Color::from8Bit(76, 217, 100))
                         : gfx::Color::whiteLevel(0.9));
    ctx.fillRoundedRect(b, r);
    ctx.setFillColor(gfx::Color::white());
    double d = b.height() - 4;
    // The knob keeps 2 points of margin: in 51 by 31 it is 27 wide and starts at x 2 when off, 22
    // when on.
    ctx.fillEllipse({on_ ? b.maxX() - d - 2 : b.x() + 2, b.y() + 2, d, d});
}

void Switch::describeState(std::vector<std::string>& parts) const {
    parts.push_back(on_ ? "on" : "off");
    Control::describeState(parts);
}

const PropertyTable& Switch::propertyTable() {
    static const PropertyTable table = PropertyTableBuilder<Switch>(Control::propertyTable())
                                           .boolean("on", [](Switch& s, bool on) { s.setOn(on); })
                                           .color("onTintColor", &Switch::setOnTintColor)
                                           .build();
    return table;
}

}  // namespace ui
