/*
 * Declares the fast schedule and the delegate that hears its outcome. Ticks come in through onTime
 * and answers through onClicked, both called by TempoBase, and the inherited waitingMode_ links
 * the two. Pauses and alerts are reported to the base delegate, which is set apart from this one.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "app/workouts/dialogs/TempoBase.h"

// Virtual inheritance lets one owner implement several schedules' delegates over a single
// TempoBaseDelegate.
class TempoFastDelegate : public virtual TempoBaseDelegate {
  public:
    virtual void tempoFastDecreaseTempo() {}
};

// The fast tempo's schedule: "tired?" at the tired times; yes → "decrease?"; yes → go slower.
class TempoFast : public TempoBase {
  public:
    static constexpr const char* kTiredKey = "popupTired";
    static constexpr const char* kDecreaseKey = "popupDecrease";
    enum WaitingMode : std::int32_t { kWaitingTired = 0, kWaitingDecrease = 1 };

    void onTime(std::uint64_t seconds) override;
    void handleAreTired(std::uint64_t button);
    void handleDecreaseTempo(std::uint64_t button);
    void onClicked(std::uint64_t button) override;

    std::shared_ptr<TempoFastDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TempoFastDelegate>& d) { delegate_ = d; }
    bool isLightMode() const { return isLightMode_; }
    void setIsLightMode(bool on) { isLightMode_ = on; }
    bool offDialogs() const { return offDialogs_; }
    void setOffDialogs(bool off) { offDialogs_ = off; }
    std::int32_t waitingMode() const { return waitingMode_; }

  private:
    bool isLightMode_ = false;  // kept, not consulted
    bool offDialogs_ = false;
    std::weak_ptr<TempoFastDelegate> delegate_;
};
