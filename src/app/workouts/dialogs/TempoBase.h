#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/Subscription.h"

// What a schedule reports to its owner. The schedules send the first three; the last two are
// the owner's own.
class TempoBaseDelegate {
  public:
    virtual ~TempoBaseDelegate() = default;
    virtual void tempoBasePause() {}
    virtual void tempoBaseContinue() {}
    virtual void tempoBaseAlertAppeared() {}
    virtual void tempoBaseAlertDissapeared() {}
    virtual void tempoSwitchToNormal() {}
};

// A tempo schedule's clock: a repeating one-second timer that counts its ticks over the object's
// whole life and asks timed questions. Questions are raised through delayed calls and answered
// through a yes (0) / no (1) alert; both hold the schedule weakly, so nothing reaches an ended
// one. Main thread; create with std::make_shared (the timer binds to a weak self).
class TempoBase : public std::enable_shared_from_this<TempoBase> {
  public:
    static constexpr double kTickInterval = 1.0;
    static constexpr std::uint64_t kYes = 0;
    static constexpr std::uint64_t kNo = 1;

    virtual ~TempoBase();

    // The answer to the pending question: 0 yes, 1 no.
    virtual void onClicked(std::uint64_t /*button*/) {}
    // Every tick, with the new count.
    virtual void onTime(std::uint64_t /*seconds*/) {}
    void onTimer();

    // Stops a running clock and reports tempoBasePause; nothing when already stopped.
    void pause();
    // Starts a stopped clock and reports tempoBaseContinue; nothing when it runs.
    void continue_();
    bool isPaused() const;
    // Restart and stop without reports; the tick count goes on.
    virtual void start();
    virtual void stop();

    // Shows a question's text as a yes/no alert; the tap comes back to closeAlertWithButton.
    void showAlertWithMessage(const std::string& message);
    void closeAlertWithButton(std::uint64_t button);

    void createTimer();
    void releaseTimer();

    std::shared_ptr<TempoBaseDelegate> baseDelegate() const { return baseDelegate_.lock(); }
    void setBaseDelegate(const std::shared_ptr<TempoBaseDelegate>& d) { baseDelegate_ = d; }
    std::uint64_t _secondsLast() const { return secondsLast_; }
    void set_secondsLast(std::uint64_t s) { secondsLast_ = s; }

  protected:
    // The one way a question is raised: stop the clock, note the question, look its text up
    // now and show it after `delay` seconds.
    void raiseQuestion(const char* key, std::int32_t waitingMode, double delay);

    std::int32_t waitingMode_ = 0;

  private:
    std::uint64_t secondsLast_ = 0;
    std::weak_ptr<TempoBaseDelegate> baseDelegate_;
    base::Subscription timer_;
};

// Times at which the schedules ask.
namespace tempo_times {
// 182 + 180k for k = 0...13: "are you tired?".
bool isTiredTime(std::uint64_t seconds);
// 122 + 360k and 242 + 360k for k = 0...6: the slow schedule's "increase?".
bool isSlowIncreaseTime(std::uint64_t seconds);
}  // namespace tempo_times
