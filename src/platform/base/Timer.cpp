#include "platform/base/Timer.h"

#include <algorithm>

#include "platform/base/Clock.h"

namespace base {

namespace {
// A repeating timer below this interval would starve the loop.
constexpr double kMinRepeatInterval = 0.0001;
}  // namespace

Timer::Timer(Key, double interval, bool repeats, Fn fn, RunLoop& loop)
    : interval_(std::max(0.0, interval)),
      repeats_(repeats),
      fn_(std::make_shared<Fn>(std::move(fn))),
      loop_(loop) {
    if (repeats_) interval_ = std::max(interval_, kMinRepeatInterval);
}

Timer::~Timer() = default;

Subscription Timer::scheduled(double interval, bool repeats, Fn fn) {
    auto timer = scheduledOnLoop(interval, repeats, std::move(fn));
    return Subscription(timer, 1);
}

std::shared_ptr<Timer> Timer::scheduledOnLoop(double interval, bool repeats, Fn fn) {
    RunLoop* loop = RunLoop::current();
    auto timer = std::make_shared<Timer>(Key{}, interval, repeats, std::move(fn),
                                         loop ? *loop : RunLoop::main());
    timer->startUptime_ = Clock::current()->uptime();
    timer->schedule();
    return timer;
}

void Timer::schedule() {
    dueUptime_ = startUptime_ + double(firings_ + 1) * interval_;
    double delay = dueUptime_ - Clock::current()->uptime();
    // The task holds the timer: the loop keeps it alive while it is scheduled.
    task_ = loop_.postDelayed(delay, [self = shared_from_this()] { self->onDue(); });
}

void Timer::onDue() {
    task_ = 0;
    if (!valid_) return;
    ++firings_;
    if (repeats_) {
        // Catch up without firing twice when the loop was held up past several intervals.
        double now = Clock::current()->uptime();
        auto behind = static_cast<long long>((now - startUptime_) / interval_);
        if (behind > firings_) firings_ = behind;
        schedule();
    } else {
        valid_ = false;
    }
    auto fn = fn_;  // survives an invalidate() from inside the call
    if (fn && *fn) (*fn)(*this);
    if (!valid_) fn_.reset();
}

void Timer::fire() {
    if (!valid_) return;
    auto self = shared_from_this();
    auto fn = fn_;
    if (!repeats_) invalidate();
    if (fn && *fn) (*fn)(*this);
}

void Timer::invalidate() {
    auto self = weak_from_this().lock();  // cancelling drops the loop's reference
    valid_ = false;
    if (task_) loop_.cancel(task_);
    task_ = 0;
    fn_.reset();
}

Time Timer::fireDate() const {
    auto clock = Clock::current();
    return clock->now() + (dueUptime_ - clock->uptime());
}

}  // namespace base
