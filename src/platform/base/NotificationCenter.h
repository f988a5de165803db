#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/ObserverList.h"
#include "platform/base/Subscription.h"
#include "platform/base/Value.h"

namespace base {

// `object` is the sender's identity, used only to match observers that asked for one sender;
// it is never dereferenced. A sender that observers need to reach travels in `userInfo`
// (e.g. as a Value::object handle).
struct Notification {
    std::string name;
    const void* object = nullptr;
    Value userInfo;
};

// Observers registered per name (an empty name matches every notification), run in
// registration order inside post(), on the posting thread. An observer removed during a
// delivery is not called afterwards; one added during a delivery waits for the next post.
// Each registration lasts as long as the Subscription that addObserver returns.
class NotificationCenter {
  public:
    using Fn = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // A non-null `object` limits delivery to notifications from that sender.
    Subscription addObserver(std::string_view name, const void* object, Fn fn);
    Subscription addObserver(std::string_view name, Fn fn) {
        return addObserver(name, nullptr, std::move(fn));
    }

    void post(const Notification& notification);
    void post(std::string_view name, const void* object = nullptr, Value userInfo = {});

  private:
    ObserverList<const Notification&> observers_;
};

}  // namespace base
