#pragma once

#include <memory>
#include <mutex>

namespace svc {

// The replaceable shared object behind a client library's `shared()` / `setShared(p)`: the
// recording stand-in `StandIn` on first use, else what was installed; null puts a fresh
// stand-in back. One slot per `T`, safe from any thread.
template <class T, class StandIn>
class SharedSlot {
  public:
    static std::shared_ptr<T> get() {
        auto& s = slot();
        std::lock_guard lock(s.mutex);
        if (!s.object) s.object = std::make_shared<StandIn>();
        return s.object;
    }
    static void set(std::shared_ptr<T> object) {
        auto& s = slot();
        std::lock_guard lock(s.mutex);
        s.object = std::move(object);
    }

  private:
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<T> object;
    };
    static Slot& slot() {
        static Slot s;
        return s;
    }
};

}  // namespace svc
