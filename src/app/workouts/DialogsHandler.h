#pragma once

#include <cstdint>

// The voice-dialog handler of the workout builder's screens. The player keeps a slot for one but
// nothing ever fills it, so what the player says to it reaches nobody.
class DialogsHandler {
  public:
    virtual ~DialogsHandler() = default;
    virtual void setTempo(std::int32_t /*tempo*/) {}
    virtual std::int32_t tempo() const { return 2; }
    virtual void setChangeLightMode(bool /*on*/) {}
    virtual void setIsLightMode(bool /*on*/) {}
    virtual void setManualOffDialog(bool /*off*/) {}
    virtual void pause() {}
    virtual void continue_() {}
    virtual void excerciseStarted() {}
    virtual void excerciseEnded() {}
    virtual void modeWasChange() {}
    virtual void handleSwitchToTemp(std::int32_t /*tempo*/) {}
    virtual void handleTempoSwitchToLight() {}
    virtual void tempoSwitchToNormal() {}
    virtual void handleVoiceActionNextLesson() {}
};

// What the handler and its pickers would ask of the player. Nothing sends these here.
class DialogsHandlerDelegate {
  public:
    virtual ~DialogsHandlerDelegate() = default;
    virtual void dialogsHandlerDisplayMode() {}
    virtual void dialogsHandlerDisplayTemp() {}
    virtual void dialogsHandlerStopBeforeNextLesson() {}
    virtual void dialogsHandlerRepeatLesson() {}
    virtual void dialogsVoiceCommandPause() {}
    virtual void dialogsVoiceCommandContinue() {}
    virtual void dialogsHandlerSwitchToLight() {}
    virtual void dialogsHandlerSwitchToNormal() {}
    virtual void dialogsHandlerStartPlaying() {}
    virtual void dialogsHandlerFinishPlaing() {}
    virtual void dialogsHandlerSetHandleTemp(std::int32_t /*tempo*/) {}
    virtual void dialogsHandlerSetHandleIsLight(bool /*light*/) {}
    virtual void dialogsHandlerSetUseCurretntMode() {}
    virtual void dialogsHandlerNextLesson() {}
    virtual void dialogsHandlerPause() {}
    virtual void dialogsHandlerContinue() {}
    virtual void dialogsHandlerVideoRate() {}
    virtual void modeWasChange() {}
    virtual void changeTempViewDismissedWithIndex(std::int64_t /*index*/) {}
    virtual void changeModeViewDismissedWithIndex(std::int64_t /*index*/) {}
    virtual void playViewDidNext() {}
};
