#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Button.h"

// A button that sends kStateChangedEvent on every change of its highlighted, selected or
// enabled state, whether a touch or code made it.
class HighlightedButton : public ui::Button {
  public:
    // The first application-reserved control event.
    static constexpr std::uint32_t kStateChangedEvent = 1u << 24;

    using ui::Button::Button;
    std::string className() const override { return "HighlightedButton"; }
    static void registerClass();

    unsigned priorState() const { return priorState_; }

    void setEnabled(bool on) override;
    void setSelected(bool on) override;
    void setHighlighted(bool on) override;
    // The touches: down, up inside, up outside.
    bool handleTap(gfx::Point p) override;

    // Sends kStateChangedEvent when the state differs from the one before the latest change.
    void checkStateChangedAndSendActions();

  private:
    unsigned priorState_ = ui::ControlState::Normal;
};
