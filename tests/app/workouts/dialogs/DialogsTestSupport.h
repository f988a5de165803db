/*
 * Gives the dialog tests a common recorder, a window and helpers for questions that appear after a
 * simulated delay. Recorder turns delegate calls into text, so a test can compare a whole sequence
 * of reports at once. The question helpers look at the alerts on screen and move the test clock
 * themselves, so calling them also lets schedules tick. A WindowFixture has to exist before a
 * question can show.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/Localization.h"
#include "app/workouts/dialogs/DialogsHandler.h"
#include "platform/base/Clock.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace dialogs_test {

// Every report of the schedules and of the handler, by name, in order.
class Recorder : public DialogsHandlerDelegate,
                 public TempoSlowDelegate,
                 public TempoNormalDelegate,
                 public TempoFastDelegate {
  public:
    // Handler reports drop their prefix while schedule reports keep the full method name, so
    // "Pause" and "tempoBasePause" stay distinct in one log.
    std::vector<std::string> log;

    void tempoBasePause() override { log.push_back("tempoBasePause"); }
    void tempoBaseContinue() override { log.push_back("tempoBaseContinue"); }
    void tempoBaseAlertAppeared() override { log.push_back("tempoBaseAlertAppeared"); }
    void tempoSlowIncreaseTempo() override { log.push_back("tempoSlowIncreaseTempo"); }
    void tempoSlowSwitchToLight() override { log.push_back("tempoSlowSwitchToLight"); }
    void tempoNormalDecreaseTempo() override { log.push_back("tempoNormalDecreaseTempo"); }
    void tempoNormalIncreaseTempo() override { log.push_back("tempoNormalIncreaseTempo"); }
    void tempoFastDecreaseTempo() override { log.push_back("tempoFastDecreaseTempo"); }

    void dialogsHandlerStopBeforeNextLesson() override { log.push_back("StopBeforeNextLesson"); }
    void dialogsHandlerNextLesson() override { log.push_back("NextLesson"); }
    void dialogsHandlerPreviousLesson() override { log.push_back("PreviousLesson"); }
    void dialogsHandlerRepeatLesson() override { log.push_back("RepeatLesson"); }
    void dialogsHandlerPause() override { log.push_back("Pause"); }
    void dialogsHandlerContinue() override { log.push_back("Continue"); }
    void dialogsHandlerSwitchToLight() override { log.push_back("SwitchToLight"); }
    void dialogsHandlerSwitchToNormal() override { log.push_back("SwitchToNormal"); }
    void dialogsHandlerDisplayTemp() override { log.push_back("DisplayTemp"); }
    void dialogsHandlerVideoRate() override { log.push_back("VideoRate"); }
    void dialogsHandlerSetHandleTemp(std::int32_t t) override {
        // The value is part of the entry, as in "SetHandleTemp 3", so a wrong code fails the
        // comparison like a missing report.
        log.push_back("SetHandleTemp " + std::to_string(t));
    }
    void dialogsHandlerSetHandleIsLight(bool l) override {
        log.push_back(std::string("SetHandleIsLight ") + (l ? "1" : "0"));
    }
    void dialogsHandlerSetUseCurretntMode() override { log.push_back("SetUseCurretntMode"); }
};

// Looks up the wording through the same localization as the app, so tests name a question by its
// key and not by its text.
inline std::string text(const char* key) {
    return Localization::instance()->stringWithKey(key);
}

// The question on screen, if any.
inline std::shared_ptr<ui::AlertView> shownQuestion() {
    // A listed alert counts only while it reports itself visible; the first such alert is taken.
    for (const auto& a : ui::AlertView::visibleAlerts())
        if (a->isVisible()) return a;
    return nullptr;
}

// Lets time pass in small steps until a question shows; the seconds it took, or -1.
inline double waitForQuestion(double limit = 5.0) {
    // A question already on screen gives 0 and no time passes. Otherwise the result is exact to
    // about one step of 0.01, which is why callers compare delays with a tolerance of 0.02.
    double waited = 0;
    while (!shownQuestion() && waited < limit) {
        ui::TestDriver::advance(0.01);
        waited += 0.01;
    }
    // Looks once more, so a question that appears in the very last step still counts.
    return shownQuestion() ? waited : -1;
}

// Answers the question on screen (0 yes, 1 no) by tapping its button.
inline bool answer(int button) {
    auto alert = shownQuestion();
    if (!alert) return false;
    alert->clickButtonAtIndex(button);
    // Lets the tapped alert leave the screen before the next look. This time also counts towards
    // the delay of a following question, so callers measuring it must add it.
    ui::TestDriver::advance(ui::AlertView::kDismissDuration);
    return true;
}

// Takes every question away unanswered.
inline void dismissQuestions() {
    // Index -1 is neither yes nor no, and without animation the screen is free at once.
    for (const auto& a : ui::AlertView::visibleAlerts())
        a->dismissWithClickedButtonIndex(-1, false);
}

// A key window for the alerts.
class WindowFixture {
  public:
    WindowFixture() {
        // Undoes a tablet setting left by an earlier test, and must come before the window, whose
        // size is read from the device.
        ui::Device::current().setPhone(568);
        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
    }
    std::shared_ptr<ui::Window> window;
};

}  // namespace dialogs_test
