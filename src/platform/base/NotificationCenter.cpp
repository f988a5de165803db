/*
 * Matches notifications to observers by name and sender. Each observer is wrapped in a function
 * that does the matching and then calls it, and the wrappers share one ObserverList. A post runs
 * through the whole list, so its cost grows with the number of registrations, matching or not.
 */
#include "platform/base/NotificationCenter.h"

#include <exception>

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"

namespace base {

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Outlives every static observer; a reset of the shared objects (tests) empties it.
    static auto* center = [] {
        auto* c = new NotificationCenter();
        registerSharedClear([c] { c->observers_.clear(); });
        return c;
    }();
    return *center;
}

Subscription NotificationCenter::addObserver(std::string_view name, const void* object, Fn fn) {
    if (!fn) return {};
    return observers_.add([name = std::string(name), object,
                           fn = std::move(fn)](const Notification& notification) {
        if (!name.empty() && name != notification.name) return;
        // An observer that asked for one sender also misses posts made with a null object.
        if (object && object != notification.object) return;
        // ObserverList catches exceptions too, but catching here puts the notification's name in
        // the log line.
        try {
            fn(notification);
        } catch (const std::exception& ex) {
            LOG_ERROR("notification {}: observer threw: {}", notification.name, ex.what());
        } catch (...) {
            LOG_ERROR("notification {}: observer threw an unknown exception", notification.name);
        }
    });
}

void NotificationCenter::post(std::string_view name, const void* object, Value userInfo) {
    post(Notification{std::string(name), object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    observers_.notify(notification);
}

}  // namespace base
