/*
 * Keeps a list of targets, each an action with a mask of events, and runs the matching ones when
 * events are sent. A tap drives this in a fixed order: highlight, TouchDown, highlight off, the
 * subclass's own change, TouchUpInside. Sending takes a shared pointer to the control, so a shared
 * pointer must already own it.
 */
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

unsigned Control::state() const {
    unsigned s = ControlState::Normal;
    if (highlighted_) s |= ControlState::Highlighted;
    if (!enabled_) s |= ControlState::Disabled;
    if (selected_) s |= ControlState::Selected;
    return s;
}

void Control::addTarget(const std::shared_ptr<const void>& owner, Action action,
                        std::uint32_t events) {
    if (!action || events == 0) return;
    // The raw pointer only identifies the target for removal. The flag tells an action that never
    // had an owner from one whose owner has died, since both give a null lock.
    targets_.push_back({owner.get(), owner, owner != nullptr, std::move(action), events});
}

void Control::addAction(Action action, std::uint32_t events) {
    addTarget(nullptr, std::move(action), events);
}

void Control::removeTarget(const void* owner, std::uint32_t events) {
    for (auto& t : targets_) {
        // Only the named bits go: an entry for TouchDown and TouchUpInside that loses TouchDown
        // stays for TouchUpInside. Entries left with no bits are erased below.
        if (owner == nullptr || t.key == owner) t.events &= ~events;
    }
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                  [](const Target& t) { return t.events == 0; }),
                   targets_.end());
}

std::uint32_t Control::allControlEvents() const {
    std::uint32_t all = 0;
    for (const auto& t : targets_) all |= t.events;
    return all;
}

bool Control::hasActions(std::uint32_t events) const {
    return (allControlEvents() & events) != 0;
}

void Control::sendActionsForControlEvents(std::uint32_t events) {
    auto self = std::static_pointer_cast<Control>(shared_from_this());
    auto targets = targets_;  // an action may change the targets
    for (auto& t : targets) {
        if ((t.events & events) == 0) continue;
        std::shared_ptr<const void> alive;
        if (t.owned) {
            // The lock also keeps the owner alive until its action returns.
            alive = t.owner.lock();
            if (!alive) continue;
        }
        // One throwing action is logged and the remaining targets still run.
        try {
            t.action(self);
        } catch (const std::exception& e) {
            LOG_ERROR("ui: an action of a {} threw: {}", className(), e.what());
        }
    }
}

bool Control::handleTap(gfx::Point p) {
    if (!enabled_) return true;  // a disabled control swallows the touch
    // An action may drop the last outside reference to the control.
    auto keep = shared_from_this();
    setHighlighted(true);
    sendActionsForControlEvents(ControlEvent::TouchDown);
    setHighlighted(false);
    // Runs before TouchUpInside so that those actions read the state the tap produced.
    tapped(p);
    sendActionsForControlEvents(ControlEvent::TouchUpInside);
    return true;
}

void Control::touchUpOutside() {
    if (!enabled_) return;
    auto keep = shared_from_this();
    setHighlighted(true);
    sendActionsForControlEvents(ControlEvent::TouchDown);
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TouchUpOutside);
}

void Control::describeState(std::vector<std::string>& parts) const {
    if (!enabled_) parts.push_back("disabled");
    if (selected_) parts.push_back("selected");
    if (highlighted_) parts.push_back("highlighted");
}

const PropertyTable& Control::propertyTable() {
    static const PropertyTable table =
        PropertyTableBuilder<Control>(View::propertyTable())
            .boolean("enabled", &Control::setEnabled)
            .boolean("selected", &Control::setSelected)
            .boolean("highlighted", &Control::setHighlighted)
            .property("contentHorizontalAlignment", props::horizontalAlignment,
                      &Control::setContentHorizontalAlignment)
            .build();
    return table;
}

}  // namespace ui
