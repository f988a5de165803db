#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace base {

// Shared objects (those handed out by `shared()`, `standard()`, `main()` and the like) tell this
// registry how to go back to their first state. The test main resets them all before each test,
// so that every test starts as a fresh process would; the application never resets.

// `drop` runs once, at the next reset, and is then forgotten: the object is gone and registers
// again when it is made anew. Register when the object is created.
void registerSharedReset(std::function<void()> drop);
// `clear` runs at every reset: for objects that live as long as the process (the main loop, the
// default notification centre) and are emptied rather than dropped.
void registerSharedClear(std::function<void()> clear);
// Runs the hooks, the newest first; hooks registered while it runs (an object made again by a
// destructor) run in a further round. Only the test main calls this.
void resetSharedObjects();

// The slot behind a shared accessor: the object is made on first use, can be replaced with `set`,
// and is dropped by resetSharedObjects(). Thread-safe.
//
//   std::shared_ptr<Foo> Foo::shared() {
//       static base::SharedSlot<Foo> slot;
//       return slot.get();
//   }
template <class T>
class SharedSlot {
  public:
    using Make = std::function<std::shared_ptr<T>()>;

    SharedSlot() : make_([] { return std::make_shared<T>(); }) {}
    explicit SharedSlot(Make make) : make_(std::move(make)) {}
    SharedSlot(const SharedSlot&) = delete;
    SharedSlot& operator=(const SharedSlot&) = delete;

    // The object, made on first use and again after a reset.
    std::shared_ptr<T> get() {
        std::lock_guard lock(mutex_);
        if (!value_) fill(make_ ? make_() : nullptr);
        return value_;
    }

    // The object if there is one; never makes it.
    std::shared_ptr<T> peek() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    // Replaces the object; null makes it again on next use.
    void set(std::shared_ptr<T> value) {
        std::shared_ptr<T> old;  // destroyed off the lock: its destructor may use other slots
        std::lock_guard lock(mutex_);
        old = std::move(value_);
        fill(std::move(value));
    }

    void reset() { set(nullptr); }

  private:
    void fill(std::shared_ptr<T> value) {
        value_ = std::move(value);
        if (!value_ || registered_) return;
        registered_ = true;
        registerSharedReset([self = std::weak_ptr<SharedSlot*>(self_)] {
            if (auto slot = self.lock()) (*slot)->drop();
        });
    }

    void drop() {
        std::shared_ptr<T> old;
        {
            std::lock_guard lock(mutex_);
            old = std::move(value_);
            registered_ = false;
        }
    }

    mutable std::recursive_mutex mutex_;  // `make` may ask for other objects, even this one
    Make make_;
    std::shared_ptr<T> value_;
    bool registered_ = false;
    // What the reset hook holds: a slot that goes away (a test's own) leaves the reset with it.
    std::shared_ptr<SharedSlot*> self_ = std::make_shared<SharedSlot*>(this);
};

// A plain shared value (a switch, a counter) that goes back to its first value on every reset.
// An atomic, so any thread may read and change it. For namespace scope and statics only: it
// stays in the reset for the life of the process.
//   base::SharedValue<bool> gAnimationsEnabled{true};
template <class T>
class SharedValue : public std::atomic<T> {
  public:
    explicit SharedValue(T initial) : std::atomic<T>(initial), initial_(initial) {
        registerSharedClear([this] { this->store(initial_); });
    }
    using std::atomic<T>::operator=;

  private:
    const T initial_;
};

}  // namespace base
