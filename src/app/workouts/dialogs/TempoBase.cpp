/*
 * Runs the one-second clock behind the tempo schedules and the round trip of a question. A tick
 * raises the count and goes to onTime; raiseQuestion stops the clock and shows the alert later;
 * the tap returns through closeAlertWithButton to onClicked. No answer restarts the clock here:
 * that takes a call to continue_ or start.
 */
#include "app/workouts/dialogs/TempoBase.h"

#include "app/core/Localization.h"
#include "app/workouts/dialogs/DialogQuestion.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakCallback.h"

namespace tempo_times {

bool isTiredTime(std::uint64_t s) {
    // The lower bound comes first because the subtraction is unsigned: a count below 182 would
    // wrap.
    return s >= 182 && s <= 2522 && (s - 182) % 180 == 0;
}

bool isSlowIncreaseTime(std::uint64_t s) {
    if (s >= 122 && s <= 2282 && (s - 122) % 360 == 0) return true;
    return s >= 242 && s <= 2402 && (s - 242) % 360 == 0;
}

}  // namespace tempo_times

TempoBase::~TempoBase() = default;

void TempoBase::onTimer() {
    ++secondsLast_;
    onTime(secondsLast_);
}

void TempoBase::pause() {
    if (!timer_) return;
    // Released before the report, so the delegate already finds isPaused() true.
    releaseTimer();
    if (auto d = baseDelegate()) d->tempoBasePause();
}

void TempoBase::continue_() {
    if (timer_) return;
    createTimer();
    if (auto d = baseDelegate()) d->tempoBaseContinue();
}

bool TempoBase::isPaused() const {
    return !timer_;
}

void TempoBase::start() {
    releaseTimer();
    createTimer();
}

void TempoBase::stop() {
    releaseTimer();
}

void TempoBase::showAlertWithMessage(const std::string& message) {
    if (auto d = baseDelegate()) d->tempoBaseAlertAppeared();
    dialog_question::show(message, base::bindWeak(this, &TempoBase::closeAlertWithButton));
}

void TempoBase::closeAlertWithButton(std::uint64_t button) {
    onClicked(button);
}

void TempoBase::createTimer() {
    timer_ = base::Timer::scheduled(kTickInterval, true, base::bindWeak(this, &TempoBase::onTimer));
}

void TempoBase::releaseTimer() {
    timer_.reset();
}

void TempoBase::raiseQuestion(const char* key, std::int32_t waitingMode, double delay) {
    pause();
    // Set at once, though the alert comes `delay` seconds later.
    waitingMode_ = waitingMode;
    std::string text = Localization::instance()->stringWithKey(key);
    base::RunLoop::main().postDelayed(
        delay, base::bindWeak(this, [text](TempoBase& self) { self.showAlertWithMessage(text); }));
}
