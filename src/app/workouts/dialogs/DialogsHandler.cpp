/*
 * Keeps one question schedule per tempo behind a single tempo code, and turns schedule reports,
 * voice commands and alert answers into calls on a weakly held delegate. tempo_ selects the
 * schedule that pausing, continuing and exercise starts act on. Tempo changes stop the old
 * schedule and start the new one, while switches between light and normal mode only stop schedules
 * and leave the rest to the delegate. The handler's own questions go from askLater through
 * showDialogAlert to closeAlertWithButton, where waitingMode_ decides which question was answered.
 */
#include "app/workouts/dialogs/DialogsHandler.h"

#include "app/core/Localization.h"
#include "app/workouts/dialogs/DialogQuestion.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"

// The schedules report to the handler through a shared_ptr, which does not exist yet inside the
// constructor. A handler built without create() therefore gets no reports from them.
std::shared_ptr<DialogsHandler> DialogsHandler::create() {
    BASE_DCHECK_MAIN_THREAD();
    auto handler = std::make_shared<DialogsHandler>();
    handler->slowTempo_->setBaseDelegate(handler);
    handler->normalTempo_->setBaseDelegate(handler);
    handler->fastTempo_->setBaseDelegate(handler);
    handler->slowTempo_->setDelegate(handler);
    handler->normalTempo_->setDelegate(handler);
    handler->fastTempo_->setDelegate(handler);
    return handler;
}

DialogsHandler::DialogsHandler()
    : slowTempo_(std::make_shared<TempoSlow>()),
      normalTempo_(std::make_shared<TempoNormal>()),
      fastTempo_(std::make_shared<TempoFast>()) {
    // The flags are declared after the schedules, so they are not yet initialised in the
    // initialiser list and can only be read here in the body.
    slowTempo_->setIsLightMode(isLightMode_);
    slowTempo_->setChangeLightMode(changeLightMode_);
    slowTempo_->setOffDialogs(manualyOffDialogs_);
    normalTempo_->setOffDialogs(manualyOffDialogs_);
    fastTempo_->setOffDialogs(manualyOffDialogs_);
}

// The schedules go with the handler: their clocks stop, their questions are dropped, and an
// answer to one still on screen reaches nobody.
DialogsHandler::~DialogsHandler() {
    stopAll();
}

// ---- set-up and state ----

void DialogsHandler::setIsLightMode(bool on) {
    isLightMode_ = on;
    slowTempo_->setIsLightMode(on);
}

void DialogsHandler::setManualOffDialog(bool off) {
    setManualyOffDialogs(off);
    // Only the current schedule is told; with code 0 just the handler's own flag changes.
    if (tempo_ == 1) {
        fastTempo_->setIsLightMode(isLightMode_);
        fastTempo_->setOffDialogs(manualyOffDialogs_);
    } else if (tempo_ == 2) {
        normalTempo_->setIsLightMode(isLightMode_);
        normalTempo_->setOffDialogs(manualyOffDialogs_);
    } else if (tempo_ == 3) {
        slowTempo_->setIsLightMode(isLightMode_);
        slowTempo_->setOffDialogs(manualyOffDialogs_);
    }
}

std::shared_ptr<TempoBase> DialogsHandler::scheduleOf(std::int32_t tempo) const {
    switch (tempo) {
        case 1:
            return fastTempo_;
        case 2:
            return normalTempo_;
        case 3:
            return slowTempo_;
        default:
            return nullptr;
    }
}

std::shared_ptr<TempoBase> DialogsHandler::currentSchedule() const {
    return scheduleOf(tempo_);
}

void DialogsHandler::stopAll() {
    // All three are stopped, not just the current one, because setTempo changes the code without
    // stopping the schedule that ran under the old one.
    slowTempo_->stop();
    normalTempo_->stop();
    fastTempo_->stop();
}

// ---- pause and continue ----

void DialogsHandler::pause() {
    if (auto s = currentSchedule()) s->pause();
}

bool DialogsHandler::isPaused() const {
    auto s = currentSchedule();
    return s && s->isPaused();
}

void DialogsHandler::continue_() {
    if (auto s = currentSchedule()) s->continue_();
}

// ---- exercise events ----

void DialogsHandler::excerciseStarted() {
    excerciseStart();
}

void DialogsHandler::excerciseStart() {
    slowTempo_->setIsLightMode(isLightMode_);
    slowTempo_->setChangeLightMode(changeLightMode_);
    if (auto d = delegate()) {
        d->dialogsHandlerSetHandleIsLight(isLightMode_);
        d->dialogsHandlerSetHandleTemp(tempo_);
    }
    // Each light start adds one, giving 1, 2, 3, and a single start outside light mode puts the
    // count back to 0.
    excercisesInLightModeNum_ = isLightMode_ ? excercisesInLightModeNum_ + 1 : 0;
    if (tempo_ >= 1 && tempo_ <= 3) {
        // Passing the stored value back is done for the side effect: both flags are copied into
        // the schedule before it starts.
        setManualOffDialog(manualyOffDialogs());
        currentSchedule()->start();
    }
    // Zero also divides by three, hence the separate test. At 3, 6 and so on the schedule started
    // just above is paused while the question is open.
    if (excercisesInLightModeNum_ != 0 && excercisesInLightModeNum_ % 3 == 0 && changeLightMode_) {
        waitingMode_ = kWaitingMode;
        pause();
        askLater(kModeKey);
    }
}

void DialogsHandler::excerciseEnded() {
    stopAll();
    // Set at once, though the alert comes kQuestionDelay later, so an answer given in between
    // already counts for this question.
    waitingMode_ = kWaitingNextExercise;
    askLater(kNextExerciseKey);
}

void DialogsHandler::askLater(const char* key) {
    // The callback owns a copy of the key, and the weak binding drops the question if the handler
    // has gone by then.
    std::string k = key;
    base::RunLoop::main().postDelayed(
        kQuestionDelay,
        base::bindWeak(this, [k](DialogsHandler& self) { self.showDialogAlert(k); }));
}

// ---- the handler's questions ----

void DialogsHandler::showDialogAlert(const std::string& key) {
    dialog_question::show(Localization::instance()->stringWithKey(key),
                          base::bindWeak(this, &DialogsHandler::closeAlertWithButton));
}

void DialogsHandler::closeAlertWithButton(std::uint64_t button) {
    if (waitingMode_ == kWaitingMode)
        handleSwitchToNormalAction(button);
    else if (waitingMode_ == kWaitingNextExercise)
        handleNextLessonAction(button);
}

void DialogsHandler::handleSwitchToNormalAction(std::uint64_t button) {
    if (button == TempoBase::kYes) {
        tempoSwitchToNormal();
    } else if (button == TempoBase::kNo) {
        // No resumes the player and starts the exercise again. That start raises a count of 3 to
        // 4, so the same question does not come straight back.
        tempoBaseContinue();
        excerciseStart();
    }
}

void DialogsHandler::handleNextLessonAction(std::uint64_t button) {
    auto d = delegate();
    if (!d) return;
    if (button == TempoBase::kYes)
        d->dialogsHandlerNextLesson();
    else if (button == TempoBase::kNo)
        d->dialogsHandlerRepeatLesson();
}

// ---- schedule reports ----

void DialogsHandler::tellTempoChanged() {
    if (auto d = delegate()) d->dialogsHandlerDisplayTemp();
    // The delegate is locked anew for each call, so the second is skipped if the first one let it
    // go.
    if (auto d = delegate()) d->dialogsHandlerVideoRate();
}

void DialogsHandler::switchSchedule(const std::shared_ptr<TempoBase>& from, std::int32_t tempo) {
    // The code is set before the start because currentSchedule() reads it. It must be 1, 2 or 3,
    // as other codes have no schedule to start.
    from->stop();
    tempo_ = tempo;
    currentSchedule()->start();
    tellTempoChanged();
}

void DialogsHandler::tempoSlowIncreaseTempo() {
    switchSchedule(slowTempo_, 2);
}

void DialogsHandler::tempoNormalDecreaseTempo() {
    switchSchedule(normalTempo_, 3);
}

void DialogsHandler::tempoNormalIncreaseTempo() {
    switchSchedule(normalTempo_, 1);
}

void DialogsHandler::tempoFastDecreaseTempo() {
    switchSchedule(fastTempo_, 2);
}

void DialogsHandler::tempoSlowSwitchToLight() {
    if (!changeLightMode_) return;
    slowTempo_->stop();
    slowTempo_->setIsLightMode(true);
    // The light exercise begins at normal tempo. isLightMode_ is left alone here, and the next
    // excerciseStart copies it over the slow schedule's flag, so the mode lasts only if
    // setIsLightMode(true) is called.
    tempo_ = 2;
    if (auto d = delegate()) d->dialogsHandlerSetUseCurretntMode();
    if (auto d = delegate()) d->dialogsHandlerStopBeforeNextLesson();
    if (auto d = delegate()) d->dialogsHandlerSwitchToLight();
}

void DialogsHandler::tempoBasePause() {
    if (auto d = delegate()) d->dialogsHandlerPause();
}

void DialogsHandler::tempoBaseContinue() {
    if (auto d = delegate()) d->dialogsHandlerContinue();
}

// ---- requests ----

void DialogsHandler::tempoSwitchToNormal() {
    if (!changeLightMode_) return;
    // The count has to be tested before it is cleared below.
    if (excercisesInLightModeNum_ == 3)
        if (auto d = delegate()) d->dialogsHandlerSetUseCurretntMode();
    excercisesInLightModeNum_ = 0;
    stopAll();
    slowTempo_->setIsLightMode(false);
    tempo_ = 2;
    if (auto d = delegate()) d->dialogsHandlerStopBeforeNextLesson();
    if (auto d = delegate()) d->dialogsHandlerSwitchToNormal();
}

void DialogsHandler::modeWasChange() {
    stopAll();
    normalTempo_->start();
    tempo_ = 2;
}

void DialogsHandler::handleSwitchToTemp(std::int32_t tempo) {
    if (auto s = currentSchedule()) s->stop();
    // An unknown code such as 4 stops the current schedule and keeps tempo_, yet the delegate is
    // still told.
    if (auto next = scheduleOf(tempo)) {
        next->start();
        tempo_ = tempo;
    }
    tellTempoChanged();
}

void DialogsHandler::handleTempoSwitchToLight() {
    // Unlike tempoSlowSwitchToLight, this request does not depend on changeLightMode_.
    if (auto s = currentSchedule()) s->stop();
    slowTempo_->setIsLightMode(true);
    tempo_ = 2;
    if (auto d = delegate()) d->dialogsHandlerStopBeforeNextLesson();
    if (auto d = delegate()) d->dialogsHandlerSwitchToLight();
}

// ---- commands ----

void DialogsHandler::handleVoiceActionIncreaseTempo() {
    // Steps go from 3 to 2 to 1. At fast there is no quicker tempo, so in light mode the delegate
    // is asked for normal mode instead; outside it nothing happens.
    if (tempo_ == 3) {
        tempoSlowIncreaseTempo();
    } else if (tempo_ == 2) {
        tempoNormalIncreaseTempo();
    } else if (tempo_ == 1 && isLightMode_) {
        fastTempo_->stop();
        if (auto d = delegate()) d->dialogsHandlerSwitchToNormal();
    }
}

void DialogsHandler::handleVoiceActionDecreaseTempo() {
    if (tempo_ == 1) {
        tempoFastDecreaseTempo();
    } else if (tempo_ == 2) {
        tempoNormalDecreaseTempo();
    } else if (tempo_ == 3 && !isLightMode_) {
        if (auto d = delegate()) d->dialogsHandlerSwitchToLight();
    }
}

void DialogsHandler::handleVoiceActionNextLesson() {
    // The player stops first and the lesson changes last, so no schedule is still running when the
    // next lesson is requested.
    if (auto d = delegate()) d->dialogsHandlerStopBeforeNextLesson();
    stopAll();
    if (auto d = delegate()) d->dialogsHandlerNextLesson();
}

void DialogsHandler::handleVoiceActionPreviousLesson() {
    if (auto d = delegate()) d->dialogsHandlerStopBeforeNextLesson();
    stopAll();
    if (auto d = delegate()) d->dialogsHandlerPreviousLesson();
}

void DialogsHandler::handleVoiceActionYes() {
    // Answers the current schedule's question; the handler's own questions are answered through
    // handleVoiceActionLessonYes and handleVoiceActionLessonNo.
    if (auto s = currentSchedule()) s->closeAlertWithButton(TempoBase::kYes);
}

void DialogsHandler::handleVoiceActionNo() {
    if (auto s = currentSchedule()) s->closeAlertWithButton(TempoBase::kNo);
}
