/*
 * Walks a chain of two questions. A tick at a tired time raises the first; onClicked uses
 * waitingMode_ to tell which question a tap answers, and a yes either raises the next one or
 * reaches the delegate.
 */
#include "app/workouts/dialogs/TempoFast.h"

#include "platform/base/Log.h"

namespace {
constexpr double kFastTiredDelay = 0.81;
constexpr double kFastDecreaseDelay = 1.02;
}  // namespace

void TempoFast::onTime(std::uint64_t seconds) {
    // Checked on ticks only; a question already raised still runs its course.
    if (offDialogs_) return;
    if (tempo_times::isTiredTime(seconds)) raiseQuestion(kTiredKey, kWaitingTired, kFastTiredDelay);
}

void TempoFast::handleAreTired(std::uint64_t button) {
    if (button == kYes) raiseQuestion(kDecreaseKey, kWaitingDecrease, kFastDecreaseDelay);
}

void TempoFast::handleDecreaseTempo(std::uint64_t button) {
    if (button == kYes) {
        if (auto d = delegate()) d->tempoFastDecreaseTempo();
    } else if (button == kNo) {
        LOG_INFO("continue with no action");
    }
}

void TempoFast::onClicked(std::uint64_t button) {
    if (waitingMode_ == kWaitingTired)
        handleAreTired(button);
    else if (waitingMode_ == kWaitingDecrease)
        handleDecreaseTempo(button);
}
