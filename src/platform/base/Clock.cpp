/*
 * Keeps one shared clock in an atomic slot, so it can be swapped while other threads read it;
 * whoever already holds the old clock keeps it alive. The manual clock instead guards its wall
 * time and uptime with one mutex, so both move together.
 */
#include "platform/base/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace base {

namespace {

std::atomic<std::shared_ptr<Clock>>& currentSlot() {
    static std::atomic<std::shared_ptr<Clock>> slot{std::make_shared<RealClock>()};
    return slot;
}

}  // namespace

std::shared_ptr<Clock> Clock::current() {
    return currentSlot().load(std::memory_order_acquire);
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    // Null puts a real clock back, so current() never returns null.
    if (!clock) clock = std::make_shared<RealClock>();
    currentSlot().store(std::move(clock), std::memory_order_release);
}

Time RealClock::now() const {
    using namespace std::chrono;
    auto since = system_clock::now().time_since_epoch();
    return Time::fromSeconds(duration<double>(since).count());
}

double RealClock::uptime() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct ManualClock::State {
    mutable std::mutex mutex;
    Time now;
    double uptime = 0;
};

ManualClock::ManualClock(Time start) : state_(std::make_shared<State>()) {
    state_->now = start;
}

Time ManualClock::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->now;
}

double ManualClock::uptime() const {
    std::lock_guard lock(state_->mutex);
    return state_->uptime;
}

void ManualClock::set(Time time) {
    std::lock_guard lock(state_->mutex);
    double delta = time - state_->now;
    // From 100, set(130) adds 30 to uptime; set(90) then leaves uptime alone, and set(100) adds 10
    // more.
    if (delta > 0) state_->uptime += delta;
    state_->now = time;
}

void ManualClock::advanceBy(double seconds) {
    // Written this way round, the test also turns NaN away.
    if (!(seconds > 0)) return;
    std::lock_guard lock(state_->mutex);
    state_->now += seconds;
    state_->uptime += seconds;
}

}  // namespace base
