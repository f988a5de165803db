#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace base {

// Runs a function once for the lifetime of the flag, however many threads ask at once; the
// others wait until it has run. A function that throws has not run: the next call tries again.
//   static base::Once once;  once([] { ...set up... });
// Not std::call_once: glibc's pthread_once calls the system to wake waiters after every first
// run, waiters or not; here a call that meets no other thread asks nothing of the system.
class Once {
  public:
    template <class F>
    void operator()(F&& fn) {
        if (done_.load(std::memory_order_acquire)) return;
        std::lock_guard lock(mutex_);
        if (done_.load(std::memory_order_relaxed)) return;
        std::forward<F>(fn)();
        done_.store(true, std::memory_order_release);
    }

  private:
    std::atomic<bool> done_{false};
    std::mutex mutex_;
};

}  // namespace base
