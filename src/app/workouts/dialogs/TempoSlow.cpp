/*
 * Runs the slow schedule's questions and counts how often "increase?" is asked in a series. Ticks
 * and the follow-up to a no both raise that count; when it stands at three on a no, the dialogue
 * turns to "tired?" and the count begins again. start and stop clear the series, while pause and
 * continue_ keep it.
 */
#include "app/workouts/dialogs/TempoSlow.h"

#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"

namespace {
constexpr double kSlowTiredDelay = 0.81;
constexpr double kSlowIncreaseDelay = 1.12;
constexpr double kLightDelay = 1.5;
constexpr double kSlowFollowUpDelay = 1.3;
// A third no to "increase?" in one series asks "tired?" instead.
constexpr std::uint64_t kIncreaseAsksBeforeTired = 3;
}  // namespace

void TempoSlow::onTime(std::uint64_t seconds) {
    if (offDialogs_) return;
    if (tempo_times::isSlowIncreaseTime(seconds)) {
        ++increaseTempoAsksCount_;
        raiseQuestion(kIncreaseKey, kWaitingIncrease, kSlowIncreaseDelay);
    }
    // Never on the same tick as "increase?": its times leave 122 or 242 modulo 360, these leave
    // 182 or 2.
    if (tempo_times::isTiredTime(seconds)) raiseQuestion(kTiredKey, kWaitingTired, kSlowTiredDelay);
}

void TempoSlow::clearSeries() {
    bCancelIncreaseTempo_ = false;
    increaseTempoAsksCount_ = 0;
}

void TempoSlow::start() {
    clearSeries();
    TempoBase::start();
}

void TempoSlow::stop() {
    clearSeries();
    TempoBase::stop();
}

// The count is of asks, not refusals. With a no each time, 122 s makes 1, the follow-up to
// "tired?" at 182 s makes 2, 242 s makes 3, and that no asks "tired?".
void TempoSlow::handleIncreaseTempo(std::uint64_t button) {
    if (button == kYes) {
        if (auto d = delegate()) d->tempoSlowIncreaseTempo();
    } else if (button == kNo && increaseTempoAsksCount_ == kIncreaseAsksBeforeTired) {
        bCancelIncreaseTempo_ = true;
        increaseTempoAsksCount_ = 0;
        raiseQuestion(kTiredKey, kWaitingTired, kSlowTiredDelay);
    }
}

void TempoSlow::handleAreTired(std::uint64_t button) {
    if (button == kYes) {
        if (!isLightMode_ && changeLightMode_) raiseQuestion(kLightKey, kWaitingLight, kLightDelay);
    } else if (button == kNo) {
        // Set when the third ask was refused: a no to "tired?" then ends the series instead of
        // leading back to "increase?".
        if (bCancelIncreaseTempo_) {
            bCancelIncreaseTempo_ = false;
            return;
        }
        base::RunLoop::main().postDelayed(kSlowFollowUpDelay,
                                          base::bindWeak(this, &TempoSlow::increasePaceAfterGreat));
    }
}

void TempoSlow::increasePaceAfterGreat() {
    ++increaseTempoAsksCount_;
    raiseQuestion(kIncreaseKey, kWaitingIncrease, kSlowIncreaseDelay);
}

void TempoSlow::handleDoInLight(std::uint64_t button) {
    if (button != kYes) return;
    if (auto d = delegate()) d->tempoSlowSwitchToLight();
}

void TempoSlow::onClicked(std::uint64_t button) {
    switch (waitingMode_) {
        case kWaitingIncrease:
            handleIncreaseTempo(button);
            break;
        case kWaitingTired:
            handleAreTired(button);
            break;
        case kWaitingLight:
            handleDoInLight(button);
            break;
        default:
            break;
    }
}
