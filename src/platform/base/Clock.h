#pragma once

#include <memory>

#include "platform/base/Time.h"

namespace base {

// Where time comes from: wall time for dates, a monotonic uptime for timers.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Time now() const = 0;       // wall time
    virtual double uptime() const = 0;  // monotonic seconds, never goes back
    virtual bool isManual() const { return false; }

    // The shared clock; the real one unless a test installed another.
    static std::shared_ptr<Clock> current();
    static void setCurrent(std::shared_ptr<Clock> clock);
};

class RealClock : public Clock {
  public:
    Time now() const override;
    double uptime() const override;
};

// A clock that moves only when told to. Thread-safe. `set` moves the wall time to the given
// point; uptime follows forward jumps and ignores backward ones, so it stays monotonic.
class ManualClock : public Clock {
  public:
    explicit ManualClock(Time start = Time::fromSeconds(0));

    Time now() const override;
    double uptime() const override;
    bool isManual() const override { return true; }

    void set(Time time);
    void advanceBy(double seconds);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace base
