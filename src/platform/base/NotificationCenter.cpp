#include "platform/base/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"

namespace base {

struct NotificationCenter::Entry {
    std::uint64_t id;
    const void* owner;
    std::string name;
    const void* object;
    Fn fn;
    std::atomic<bool> removed{false};
};

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Outlives every static observer; a reset of the shared objects (tests) empties it.
    static auto* center = [] {
        auto* c = new NotificationCenter();
        registerSharedClear([c] { c->removeIf([](const Entry&) { return true; }); });
        return c;
    }();
    return *center;
}

ObserverId NotificationCenter::addObserver(const void* owner, std::string_view name,
                                           const void* object, Fn fn) {
    if (!fn) return ObserverId::None;
    std::lock_guard lock(mutex_);
    auto entry = std::make_shared<Entry>();
    entry->id = nextId_++;
    entry->owner = owner;
    entry->name = std::string(name);
    entry->object = object;
    entry->fn = std::move(fn);
    if (name.empty()) {
        anyName_.push_back(entry);
    } else {
        byName_[entry->name].push_back(entry);
    }
    return ObserverId(entry->id);
}

void NotificationCenter::removeIf(const std::function<bool(const Entry&)>& match) {
    std::vector<EntryPtr> doomed;  // their functions are destroyed off the lock
    std::lock_guard lock(mutex_);
    auto sweep = [&](std::vector<EntryPtr>& list) {
        auto keep = std::stable_partition(list.begin(), list.end(),
                                          [&](const EntryPtr& e) { return !match(*e); });
        for (auto it = keep; it != list.end(); ++it) {
            (*it)->removed.store(true, std::memory_order_release);
            doomed.push_back(std::move(*it));
        }
        list.erase(keep, list.end());
    };
    for (auto it = byName_.begin(); it != byName_.end();) {
        sweep(it->second);
        it = it->second.empty() ? byName_.erase(it) : std::next(it);
    }
    sweep(anyName_);
}

void NotificationCenter::removeObserver(ObserverId id) {
    if (id == ObserverId::None) return;
    auto raw = static_cast<std::uint64_t>(id);
    removeIf([raw](const Entry& e) { return e.id == raw; });
}

void NotificationCenter::removeObserver(const void* owner) {
    removeIf([owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, std::string_view name) {
    removeIf([owner, name](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::post(std::string_view name, const void* object, Value userInfo) {
    post(Notification{std::string(name), object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    // Snapshot the matching registrations: observers may add or remove during delivery.
    constexpr std::size_t kInline = 16;
    EntryPtr inlineBuf[kInline];
    std::vector<EntryPtr> overflow;
    std::size_t count = 0;
    auto take = [&](const EntryPtr& e) {
        if (e->object && e->object != notification.object) return;
        if (count < kInline) {
            inlineBuf[count] = e;
        } else {
            if (overflow.empty()) overflow.assign(inlineBuf, inlineBuf + kInline);
            overflow.push_back(e);
        }
        ++count;
    };
    {
        std::lock_guard lock(mutex_);
        auto it = byName_.find(notification.name);
        static const std::vector<EntryPtr> kNone;
        const auto& named = it == byName_.end() ? kNone : it->second;
        // Both lists are in id order; merge them to keep registration order.
        std::size_t i = 0, j = 0;
        while (i < named.size() || j < anyName_.size()) {
            if (j == anyName_.size() || (i < named.size() && named[i]->id < anyName_[j]->id)) {
                take(named[i++]);
            } else {
                take(anyName_[j++]);
            }
        }
    }
    EntryPtr* entries = count <= kInline ? inlineBuf : overflow.data();
    for (std::size_t k = 0; k < count; ++k) {
        Entry& e = *entries[k];
        if (e.removed.load(std::memory_order_acquire)) continue;
        try {
            e.fn(notification);
        } catch (const std::exception& ex) {
            LOG_ERROR("notification {}: observer threw: {}", notification.name, ex.what());
        } catch (...) {
            LOG_ERROR("notification {}: observer threw an unknown exception", notification.name);
        }
    }
}

}  // namespace base
