#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/Subscription.h"

namespace base {

namespace detail {

// The untyped part of an ObserverList, shared with the subscriptions it hands out.
class ObserverListCore final : public Subscription::Source,
                               public std::enable_shared_from_this<ObserverListCore> {
  public:
    struct Entry {
        virtual ~Entry() = default;
        std::uint64_t id = 0;
        std::atomic<bool> removed{false};
    };
    using EntryPtr = std::shared_ptr<Entry>;
    // Calls one entry; `context` is the caller's.
    using Call = void (*)(void* context, Entry& entry);

    Subscription add(EntryPtr entry);
    void cancelSubscription(std::uint64_t id) override;
    void clear();
    std::size_t size() const;

    // Calls the entries registered now, in registration order, skipping any removed meanwhile.
    // A throwing call is logged and the others still run.
    void deliver(Call call, void* context) const;

  private:
    mutable std::mutex mutex_;
    std::vector<EntryPtr> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace detail

// Functions registered with add() run in registration order inside notify(), on the notifying
// thread. One removed during a delivery is not called afterwards; one added during a delivery
// waits for the next. Any thread may add, remove or notify. Each registration lasts as long as
// the Subscription that add() returns.
template <class... Args>
class ObserverList {
  public:
    using Fn = std::function<void(Args...)>;

    ObserverList() = default;
    ~ObserverList() { core_->clear(); }  // observers' functions go with the list
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;

    // An empty function registers nothing.
    Subscription add(Fn fn) {
        if (!fn) return {};
        auto entry = std::make_shared<Entry>();
        entry->fn = std::move(fn);
        return core_->add(std::move(entry));
    }

    void notify(Args... args) const {
        auto call = [&](detail::ObserverListCore::Entry& entry) {
            static_cast<Entry&>(entry).fn(args...);
        };
        core_->deliver(
            [](void* context, detail::ObserverListCore::Entry& entry) {
                (*static_cast<decltype(call)*>(context))(entry);
            },
            &call);
    }

    // Ends every registration now; their subscriptions are left with nothing to end.
    void clear() { core_->clear(); }

    bool empty() const { return core_->size() == 0; }
    std::size_t size() const { return core_->size(); }

  private:
    struct Entry : detail::ObserverListCore::Entry {
        Fn fn;
    };

    std::shared_ptr<detail::ObserverListCore> core_ = std::make_shared<detail::ObserverListCore>();
};

}  // namespace base
