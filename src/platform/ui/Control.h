#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class Control;

// A view that sends actions to targets on control events.
class Control : public View {
  public:
    using Action = std::function<void(const std::shared_ptr<Control>& sender)>;

    using View::View;
    std::string className() const override { return "Control"; }

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool on) { enabled_ = on; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on) { selected_ = on; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on) { highlighted_ = on; }
    // ControlState bits of the current state.
    unsigned state() const;
    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a) { hAlign_ = a; }
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a) { vAlign_ = a; }

    // An action for the events in `events` (ControlEvent bits) that runs only while `owner`
    // lives; `owner` also names the target for removeTarget.
    void addTarget(const std::shared_ptr<const void>& owner, Action action, std::uint32_t events);
    // An action with no owner: it runs as long as the control has it.
    void addAction(Action action, std::uint32_t events);
    // Removes the owner's actions for those events (all of the owner's when events is AllEvents;
    // every action when owner is null).
    void removeTarget(const void* owner, std::uint32_t events);
    std::uint32_t allControlEvents() const;
    bool hasActions(std::uint32_t events) const;

    void sendActionsForControlEvents(std::uint32_t events);

    // A finger down and up inside: highlight, TouchDown, TouchUpInside.
    bool handleTap(gfx::Point p) override;
    // Down inside then up outside.
    void touchUpOutside();

    void describeState(std::vector<std::string>& parts) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  protected:
    // What a tap does beyond the touch events (a switch flips, a segment is chosen).
    virtual void tapped(gfx::Point /*p*/) {}

  private:
    struct Target {
        const void* key = nullptr;
        std::weak_ptr<const void> owner;
        bool owned = false;
        Action action;
        std::uint32_t events = 0;
    };
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
};

}  // namespace ui
