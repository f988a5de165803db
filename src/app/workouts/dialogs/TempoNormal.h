/*
 * Declares the schedule that can move the tempo either way, with a delegate call for each
 * direction. TempoBase drives it: ticks enter through onTime, taps through onClicked, and the
 * handlers either raise another question or tell the delegate. setDelegate and setBaseDelegate are
 * separate, so an owner that also wants pause and alert reports sets both.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "app/workouts/dialogs/TempoBase.h"

class TempoNormalDelegate : public virtual TempoBaseDelegate {
  public:
    virtual void tempoNormalDecreaseTempo() {}
    virtual void tempoNormalIncreaseTempo() {}
};

// The normal tempo's schedule: "tired?" at the tired times; yes → "decrease?"; no → 1.3 s later
// "increase?".
class TempoNormal : public TempoBase {
  public:
    static constexpr const char* kTiredKey = "popupTired";
    static constexpr const char* kDecreaseKey = "popupDecrease";
    static constexpr const char* kIncreaseKey = "popupIncrease";
    // The numbers are this class's own; TempoSlow gives them other meanings.
    enum WaitingMode : std::int32_t {
        kWaitingTired = 0,
        kWaitingDecrease = 1,
        kWaitingIncrease = 2
    };

    void onTime(std::uint64_t seconds) override;
    void handleAreTired(std::uint64_t button);
    void increasePaceAfterGreat();
    void handleDecreaseTempo(std::uint64_t button);
    void handleIncreaseTempo(std::uint64_t button);
    void onClicked(std::uint64_t button) override;

    std::shared_ptr<TempoNormalDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TempoNormalDelegate>& d) { delegate_ = d; }
    bool isLightMode() const { return isLightMode_; }
    void setIsLightMode(bool on) { isLightMode_ = on; }
    bool offDialogs() const { return offDialogs_; }
    void setOffDialogs(bool off) { offDialogs_ = off; }
    std::int32_t waitingMode() const { return waitingMode_; }

  private:
    bool isLightMode_ = false;  // kept, not consulted
    bool offDialogs_ = false;
    // Weak, so the schedule does not keep its owner alive; an expired delegate is skipped.
    std::weak_ptr<TempoNormalDelegate> delegate_;
};
