#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Identifies one registration; zero is none.
enum class ObserverId : std::uint64_t { None = 0 };

// Observers registered per name (an empty name matches every notification), run in
// registration order inside post(), on the posting thread. An observer removed during a
// delivery is not called afterwards; one added during a delivery waits for the next post.
class NotificationCenter {
  public:
    using Fn = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // `owner` is the observing object's identity (usually `this`), used by removeObserver(owner).
    // A non-null `object` limits delivery to notifications from that sender.
    ObserverId addObserver(const void* owner, std::string_view name, const void* object, Fn fn);
    ObserverId addObserver(const void* owner, std::string_view name, Fn fn) {
        return addObserver(owner, name, nullptr, std::move(fn));
    }

    void removeObserver(ObserverId id);
    void removeObserver(const void* owner);                         // all its registrations
    void removeObserver(const void* owner, std::string_view name);  // those for one name

    void post(const Notification& notification);
    void post(std::string_view name, const void* object = nullptr, Value userInfo = {});

  private:
    struct Entry;
    using EntryPtr = std::shared_ptr<Entry>;

    void removeIf(const std::function<bool(const Entry&)>& match);

    std::mutex mutex_;
    std::unordered_map<std::string, std::vector<EntryPtr>> byName_;
    std::vector<EntryPtr> anyName_;
    std::uint64_t nextId_ = 1;
};

}  // namespace base
