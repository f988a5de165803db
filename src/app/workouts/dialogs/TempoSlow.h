/*
 * Declares the slow schedule, whose outcome is a faster tempo or a switch to the light variant.
 * Besides the question in progress it keeps the state of an "increase?" series, which spans
 * several questions: how often it was asked and whether a refusal led to "tired?". The owner sets
 * the delegate, and through the flags decides whether dialogs and the light offer may appear.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "app/workouts/dialogs/TempoBase.h"

class TempoSlowDelegate : public virtual TempoBaseDelegate {
  public:
    virtual void tempoSlowIncreaseTempo() {}
    virtual void tempoSlowSwitchToLight() {}
};

// The slow tempo's schedule: "increase?" at its own times, "tired?" at the tired times, and
// "light?" after a yes to tired when the light variant may be offered. A third no to increase
// in one series asks "tired?" instead.
class TempoSlow : public TempoBase {
  public:
    static constexpr const char* kIncreaseKey = "popupIncrease";
    static constexpr const char* kTiredKey = "popupTired";
    static constexpr const char* kLightKey = "popupLight";
    // 0 is "increase?" here but "tired?" in the other schedules, so a raw waitingMode() means
    // nothing without the class.
    enum WaitingMode : std::int32_t { kWaitingIncrease = 0, kWaitingTired = 1, kWaitingLight = 2 };

    void onTime(std::uint64_t seconds) override;
    void start() override;
    void stop() override;
    void handleIncreaseTempo(std::uint64_t button);
    void handleAreTired(std::uint64_t button);
    void increasePaceAfterGreat();
    void handleDoInLight(std::uint64_t button);
    void onClicked(std::uint64_t button) override;

    std::shared_ptr<TempoSlowDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TempoSlowDelegate>& d) { delegate_ = d; }
    bool isLightMode() const { return isLightMode_; }
    void setIsLightMode(bool on) { isLightMode_ = on; }
    bool changeLightMode() const { return changeLightMode_; }
    void setChangeLightMode(bool on) { changeLightMode_ = on; }
    bool offDialogs() const { return offDialogs_; }
    void setOffDialogs(bool off) { offDialogs_ = off; }
    std::int32_t waitingMode() const { return waitingMode_; }
    std::uint64_t increaseTempoAsksCount() const { return increaseTempoAsksCount_; }
    void setIncreaseTempoAsksCount(std::uint64_t n) { increaseTempoAsksCount_ = n; }
    bool bCancelIncreaseTempo() const { return bCancelIncreaseTempo_; }

  private:
    void clearSeries();

    // Set by the third refusal, consumed by the next no to "tired?".
    bool bCancelIncreaseTempo_ = false;
    bool isLightMode_ = false;
    // The light offer needs this on and isLightMode_ off.
    bool changeLightMode_ = false;
    bool offDialogs_ = false;
    std::weak_ptr<TempoSlowDelegate> delegate_;
    std::uint64_t increaseTempoAsksCount_ = 0;
};
