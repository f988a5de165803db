#include "platform/base/ObserverList.h"

#include <algorithm>
#include <exception>

#include "platform/base/Log.h"

namespace base::detail {

Subscription ObserverListCore::add(EntryPtr entry) {
    std::lock_guard lock(mutex_);
    entry->id = nextId_++;
    entries_.push_back(entry);
    return Subscription(weak_from_this(), entry->id);
}

void ObserverListCore::cancelSubscription(std::uint64_t id) {
    EntryPtr doomed;  // its function is destroyed off the lock: it may own subscriptions too
    std::lock_guard lock(mutex_);
    // Ids grow with registration order, so the entries are sorted by id.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const EntryPtr& e, std::uint64_t id) { return e->id < id; });
    if (it == entries_.end() || (*it)->id != id) return;
    (*it)->removed.store(true, std::memory_order_release);
    doomed = std::move(*it);
    entries_.erase(it);
}

void ObserverListCore::clear() {
    std::vector<EntryPtr> doomed;
    std::lock_guard lock(mutex_);
    for (auto& e : entries_) e->removed.store(true, std::memory_order_release);
    doomed.swap(entries_);
}

std::size_t ObserverListCore::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void ObserverListCore::deliver(Call call, void* context) const {
    auto keep = shared_from_this();  // an observer may destroy the list
    // A snapshot, so that observers may add or remove during the delivery; kept inline for the
    // usual few observers.
    constexpr std::size_t kInline = 16;
    EntryPtr inlineBuf[kInline];
    std::vector<EntryPtr> overflow;
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        count = entries_.size();
        if (count <= kInline) {
            std::copy(entries_.begin(), entries_.end(), inlineBuf);
        } else {
            overflow = entries_;
        }
    }
    EntryPtr* entries = count <= kInline ? inlineBuf : overflow.data();
    for (std::size_t k = 0; k < count; ++k) {
        Entry& e = *entries[k];
        if (e.removed.load(std::memory_order_acquire)) continue;
        try {
            call(context, e);
        } catch (const std::exception& ex) {
            LOG_ERROR("observer threw: {}", ex.what());
        } catch (...) {
            LOG_ERROR("observer threw an unknown exception");
        }
    }
}

}  // namespace base::detail
