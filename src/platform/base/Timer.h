#pragma once

#include <functional>
#include <memory>

#include "platform/base/RunLoop.h"
#include "platform/base/Subscription.h"
#include "platform/base/Time.h"

namespace base {

// A one-shot or repeating timer on the current thread's run loop (the main loop by default).
// While scheduled, the run loop owns it, and so whatever its function captured; invalidate()
// lets both go. A repeating timer fires at start + n * interval, so it never drifts.
class Timer final : public std::enable_shared_from_this<Timer>, public Subscription::Source {
  public:
    using Fn = std::function<void(Timer&)>;

    // A timer for its caller: the subscription invalidates it when destroyed or reset. Keep it
    // as a member, and the timer stops with its owner:
    //   tick_ = base::Timer::scheduled(1.0, true, base::bindWeak(this, &Countdown::tick));
    static Subscription scheduled(double interval, bool repeats, Fn fn);
    // A timer for the loop alone, for work that must happen whoever is left: it runs until it is
    // spent or invalidated (from `fn`, or through the pointer, which may be ignored).
    static std::shared_ptr<Timer> scheduledOnLoop(double interval, bool repeats, Fn fn);
    ~Timer();

    void invalidate();
    bool isValid() const { return valid_; }
    // Runs the function now. A one-shot timer is then invalidated; a repeating one keeps its
    // schedule.
    void fire();
    Time fireDate() const;  // wall time of the next firing
    double timeInterval() const { return interval_; }

  private:
    struct Key {};

  public:
    Timer(Key, double interval, bool repeats, Fn fn, RunLoop& loop);

    void cancelSubscription(std::uint64_t) override { invalidate(); }

  private:
    void schedule();
    void onDue();

    double interval_;
    bool repeats_;
    std::shared_ptr<Fn> fn_;
    RunLoop& loop_;
    bool valid_ = true;
    double startUptime_ = 0;
    long long firings_ = 0;  // scheduled firings so far
    double dueUptime_ = 0;
    RunLoop::TaskId task_ = 0;
};

}  // namespace base
