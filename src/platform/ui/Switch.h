/*
 * Declares a control that holds one on/off flag and an optional colour for the on state, and that
 * asks for the same size whatever space it is offered.
 */
#pragma once

#include "platform/ui/Control.h"

namespace ui {

// An on/off switch; a tap flips it and sends ValueChanged.
class Switch : public Control {
  public:
    Switch();
    explicit Switch(gfx::Rect frame);
    std::string className() const override { return "Switch"; }

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    std::optional<gfx::Color> onTintColor() const { return onTint_; }
    // An empty value goes back to the default green that drawContent picks.
    void setOnTintColor(std::optional<gfx::Color> c) { onTint_ = c; }

    gfx::Size sizeThatFits(gfx::Size) const override { return {51, 31}; }
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  protected:
    // Flips the flag before the action is sent, so targets read the new state.
    void tapped(gfx::Point p) override;

  private:
    bool on_ = false;
    std::optional<gfx::Color> onTint_;
};

}  // namespace ui
