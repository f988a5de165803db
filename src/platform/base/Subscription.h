#pragma once

#include <cstdint>
#include <memory>

namespace base {

// Owns one registration with an observer list, a notification center or a timer, and ends it
// when destroyed. Keep it as a member of the observing object (declared last, so it goes
// first), and the observer can never be called after its owner is gone:
//   changed_ = center.addObserver(kDidChange, bindWeak(this, &Menu::reload));
// Move-only. The registry may go first: the subscription then has nothing left to end.
// Ending a registration during a delivery, even the one being delivered, is safe: it is not
// called again, and the function being called finishes normally.
class [[nodiscard]] Subscription {
  public:
    // What hands out subscriptions: `cancel(id)` ends registration `id`.
    class Source {
      public:
        virtual void cancelSubscription(std::uint64_t id) = 0;

      protected:
        ~Source() = default;
    };

    Subscription() = default;
    Subscription(std::weak_ptr<Source> source, std::uint64_t id);
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;  // ends the one held before
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Ends the registration now.
    void reset();
    // Lets the registration go on for the registry's whole life (or a timer until it is spent),
    // owned by nobody.
    void release();
    // Holds a registration that was neither reset nor released (the registry may be gone).
    explicit operator bool() const { return id_ != 0; }

  private:
    std::weak_ptr<Source> source_;
    std::uint64_t id_ = 0;
};

}  // namespace base
