/*
 * Turns tired-time ticks into a short dialogue that can end in a slower or a faster tempo. The
 * answer to the first question picks the branch, waitingMode_ records the question last raised,
 * and onClicked sends the next tap to its handler. Delayed steps bind weakly, so a schedule
 * destroyed in between is not called.
 */
#include "app/workouts/dialogs/TempoNormal.h"

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"

namespace {
constexpr double kTiredDelay = 0.81;
constexpr double kDecreaseDelay = 1.02;
constexpr double kIncreaseDelay = 1.12;
// Adds to kIncreaseDelay: after a no to "tired?" the next alert comes 1.3 + 1.12 = 2.42 s later.
constexpr double kFollowUpDelay = 1.3;
}  // namespace

void TempoNormal::onTime(std::uint64_t seconds) {
    if (offDialogs_) return;
    if (tempo_times::isTiredTime(seconds)) raiseQuestion(kTiredKey, kWaitingTired, kTiredDelay);
}

void TempoNormal::handleAreTired(std::uint64_t button) {
    if (button == kYes)
        raiseQuestion(kDecreaseKey, kWaitingDecrease, kDecreaseDelay);
    else if (button == kNo)
        base::RunLoop::main().postDelayed(
            kFollowUpDelay, base::bindWeak(this, &TempoNormal::increasePaceAfterGreat));
}

void TempoNormal::increasePaceAfterGreat() {
    // Stops the clock again if it was resumed during the follow-up wait.
    raiseQuestion(kIncreaseKey, kWaitingIncrease, kIncreaseDelay);
}

void TempoNormal::handleDecreaseTempo(std::uint64_t button) {
    if (button == kYes) {
        if (auto d = delegate()) d->tempoNormalDecreaseTempo();
    } else if (button == kNo) {
        LOG_INFO("continue with no action");
    }
}

void TempoNormal::handleIncreaseTempo(std::uint64_t button) {
    if (button == kYes) {
        if (auto d = delegate()) d->tempoNormalIncreaseTempo();
    } else if (button == kNo) {
        LOG_INFO("continue with no action");
    }
}

void TempoNormal::onClicked(std::uint64_t button) {
    switch (waitingMode_) {
        case kWaitingTired:
            handleAreTired(button);
            break;
        case kWaitingDecrease:
            handleDecreaseTempo(button);
            break;
        case kWaitingIncrease:
            handleIncreaseTempo(button);
            break;
        default:
            break;
    }
}
