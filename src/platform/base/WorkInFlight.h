#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

// A piece of outside work the application is waiting for: a request on the wire, a connection
// being made, an operation on a worker thread. Alive from the start of the work until its result
// is on the main loop (posted or handled). A run on a manual clock driven by a script lets the
// clock jump only while none is in flight (RunLoop::advanceWhenQuiet), so what a script sees does
// not depend on how busy the machine is. Any thread; move-only.
class WorkInFlight {
  public:
    WorkInFlight();
    ~WorkInFlight();
    WorkInFlight(WorkInFlight&& other) noexcept;
    WorkInFlight& operator=(WorkInFlight&& other) noexcept;
    WorkInFlight(const WorkInFlight&) = delete;
    WorkInFlight& operator=(const WorkInFlight&) = delete;

    // Pieces in flight that started less than `seconds` of real time ago: older ones count as
    // hung and no longer hold the clock.
    static std::size_t countStartedWithin(double seconds);
    static std::size_t count();

  private:
    std::uint64_t id_ = 0;
};

}  // namespace base
