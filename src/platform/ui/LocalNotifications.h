#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/base/Time.h"
#include "platform/base/Value.h"

namespace ui {

// A notification the application asked the system to show at a moment.
struct LocalNotification {
    static constexpr const char* kDefaultSoundName = "UILocalNotificationDefaultSoundName";

    base::Time fireDate;
    std::string alertBody;
    std::string soundName;  // empty: silent

    // {"fireDate": seconds since 1970, "alertBody", "soundName"}: what the delegate receives.
    base::Value toValue() const;
    // None for a value without a numeric fire date.
    static std::optional<LocalNotification> fromValue(const base::Value& value);
    bool operator==(const LocalNotification&) const = default;
};

// The system's pending local notifications of the application, kept in the home
// (Library/LocalNotifications.json) so they outlive the process. While the process runs, one
// falling due is removed and handed to `deliver` on the main loop. Main thread.
class LocalNotifications {
  public:
    static constexpr const char* kFileName = "LocalNotifications.json";
    using Deliver = std::function<void(const LocalNotification&)>;

    explicit LocalNotifications(Deliver deliver);
    ~LocalNotifications();
    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    void schedule(const LocalNotification& notification);
    void cancelAll();
    // Pending ones, soonest first.
    const std::vector<LocalNotification>& pending();
    // Removes the pending one at `index` and returns it.
    std::optional<LocalNotification> take(std::size_t index);

    // The file's notifications; entries that are not notifications are left out.
    static std::vector<LocalNotification> parse(std::string_view json);

  private:
    void load();
    void save() const;
    void arm();
    void fireDue();

    Deliver deliver_;
    bool loaded_ = false;
    std::vector<LocalNotification> pending_;
    std::optional<base::RunLoop::TaskId> timer_;
    // The file write queued for the end of the main loop's turn.
    mutable std::optional<base::RunLoop::TaskId> queuedWrite_;
};

}  // namespace ui
