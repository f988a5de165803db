/*
 * Surrounds the base button's state-changing calls with the same steps: keep the old state(), let
 * the base act, then compare and send one event if they differ.
 */
#include "app/look/HighlightedButton.h"

#include "platform/ui/ViewRegistry.h"

void HighlightedButton::registerClass() {
    ui::ViewRegistry::registerClass<HighlightedButton>("HighlightedButton");
}

void HighlightedButton::setEnabled(bool on) {
    priorState_ = state();
    ui::Button::setEnabled(on);
    checkStateChangedAndSendActions();
}

void HighlightedButton::setSelected(bool on) {
    priorState_ = state();
    ui::Button::setSelected(on);
    checkStateChangedAndSendActions();
}

void HighlightedButton::setHighlighted(bool on) {
    priorState_ = state();
    ui::Button::setHighlighted(on);
    checkStateChangedAndSendActions();
}

bool HighlightedButton::handleTap(gfx::Point p) {
    priorState_ = state();
    const bool used = ui::Button::handleTap(p);
    checkStateChangedAndSendActions();
    return used;
}

void HighlightedButton::checkStateChangedAndSendActions() {
    const unsigned now = state();
    if (now == priorState_) return;
    // Moved up before the event goes out, so a repeated check without a further change sends
    // nothing.
    priorState_ = now;
    sendActionsForControlEvents(kStateChangedEvent);
}
