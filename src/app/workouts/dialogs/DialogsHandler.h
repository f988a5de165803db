#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/workouts/dialogs/TempoFast.h"
#include "app/workouts/dialogs/TempoNormal.h"
#include "app/workouts/dialogs/TempoSlow.h"

// What the handler asks of the player.
class DialogsHandlerDelegate {
  public:
    virtual ~DialogsHandlerDelegate() = default;
    virtual void dialogsHandlerStopBeforeNextLesson() {}
    virtual void dialogsHandlerNextLesson() {}
    virtual void dialogsHandlerPreviousLesson() {}
    virtual void dialogsHandlerRepeatLesson() {}
    virtual void dialogsHandlerPause() {}
    virtual void dialogsHandlerContinue() {}
    virtual void dialogsVoiceCommandPause() {}
    virtual void dialogsVoiceCommandContinue() {}
    virtual void dialogsHandlerSwitchToLight() {}
    virtual void dialogsHandlerSwitchToNormal() {}
    virtual void dialogsHandlerDisplayTemp() {}
    virtual void dialogsHandlerDisplayMode() {}
    virtual void dialogsHandlerVideoRate() {}
    virtual void dialogsHandlerStartPlaying() {}
    virtual void dialogsHandlerFinishPlaing() {}
    virtual void dialogsHandlerSetHandleTemp(std::int32_t /*tempo*/) {}
    virtual void dialogsHandlerSetHandleIsLight(bool /*light*/) {}
    virtual void dialogsHandlerSetUseCurretntMode() {}
};

// The player's companion for timed questions: keeps the schedule of the current tempo running
// while an exercise plays, turns the schedules' answers into tempo and mode switches for its
// delegate, and asks its own two questions (back to normal after every third light exercise in
// a row; next exercise or repeat when one ends). Tempo code 1 fast, 2 normal, 3 slow, 0 none.
// Ending the handler stops its schedules and drops its pending questions. Main thread.
class DialogsHandler : public std::enable_shared_from_this<DialogsHandler>,
                       public TempoSlowDelegate,
                       public TempoNormalDelegate,
                       public TempoFastDelegate {
  public:
    static constexpr const char* kModeKey = "popupMode";
    static constexpr const char* kNextExerciseKey = "popupNextExer";
    static constexpr double kQuestionDelay = 1.3;
    enum WaitingMode : std::int32_t { kWaitingMode = 0, kWaitingNextExercise = 1 };

    static std::shared_ptr<DialogsHandler> create();
    DialogsHandler();
    ~DialogsHandler() override;

    void setTempo(std::int32_t tempo) { tempo_ = tempo; }
    std::int32_t tempo() const { return tempo_; }
    void setChangeLightMode(bool on) { changeLightMode_ = on; }
    bool changeLightMode() const { return changeLightMode_; }
    void setIsLightMode(bool on);
    bool isLightMode() const { return isLightMode_; }
    void setManualOffDialog(bool off);
    void setManualyOffDialogs(bool off) { manualyOffDialogs_ = off; }
    bool manualyOffDialogs() const { return manualyOffDialogs_; }
    std::shared_ptr<DialogsHandlerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<DialogsHandlerDelegate>& d) { delegate_ = d; }

    // The schedule of the current tempo code.
    void pause();
    bool isPaused() const;
    void continue_();

    void excerciseStarted();
    void excerciseStart();
    void excerciseEnded();

    // The handler's own questions: the key's text as a yes/no alert; the answer comes back
    // through closeAlertWithButton to the question raised last.
    void showDialogAlert(const std::string& key);
    void closeAlertWithButton(std::uint64_t button);
    void handleSwitchToNormalAction(std::uint64_t button);
    void handleNextLessonAction(std::uint64_t button);

    // Schedule reports.
    void tempoSlowIncreaseTempo() override;
    void tempoSlowSwitchToLight() override;
    void tempoNormalDecreaseTempo() override;
    void tempoNormalIncreaseTempo() override;
    void tempoFastDecreaseTempo() override;
    void tempoSwitchToNormal() override;
    void tempoBasePause() override;
    void tempoBaseContinue() override;
    void tempoBaseAlertAppeared() override {}
    void tempoBaseAlertDissapeared() override {}

    // Requests.
    void modeWasChange();
    void handleSwitchToTemp(std::int32_t tempo);
    void handleTempoSwitchToLight();

    // Commands.
    void handleVoiceActionIncreaseTempo();
    void handleVoiceActionDecreaseTempo();
    void handleVoiceActionNextLesson();
    void handleVoiceActionPreviousLesson();
    void handleVoiceActionLessonYes() { closeAlertWithButton(TempoBase::kYes); }
    void handleVoiceActionLessonNo() { closeAlertWithButton(TempoBase::kNo); }
    void handleVoiceActionYes();
    void handleVoiceActionNo();

    // For the player and tests.
    const std::shared_ptr<TempoSlow>& slowTempo() const { return slowTempo_; }
    const std::shared_ptr<TempoNormal>& normalTempo() const { return normalTempo_; }
    const std::shared_ptr<TempoFast>& fastTempo() const { return fastTempo_; }
    std::uint64_t excercisesInLightModeNum() const { return excercisesInLightModeNum_; }
    std::int32_t waitingMode() const { return waitingMode_; }
    // The schedule of the current code, or none.
    std::shared_ptr<TempoBase> currentSchedule() const;

  private:
    std::shared_ptr<TempoBase> scheduleOf(std::int32_t tempo) const;
    void stopAll();
    void switchSchedule(const std::shared_ptr<TempoBase>& from, std::int32_t tempo);
    void tellTempoChanged();
    void askLater(const char* key);

    std::shared_ptr<TempoSlow> slowTempo_;
    std::shared_ptr<TempoNormal> normalTempo_;
    std::shared_ptr<TempoFast> fastTempo_;
    std::int32_t tempo_ = 0;
    bool isLightMode_ = false;
    bool manualyOffDialogs_ = false;
    bool changeLightMode_ = false;
    std::uint64_t excercisesInLightModeNum_ = 0;
    std::int32_t waitingMode_ = kWaitingMode;
    std::weak_ptr<DialogsHandlerDelegate> delegate_;
};
