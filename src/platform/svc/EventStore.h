#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Time.h"

namespace svc {

// A calendar event as the device's calendar keeps it.
struct CalendarEvent {
    std::string title;
    base::Time startDate;
    base::Time endDate;
    std::string calendar;
};

// The device's calendar store. Access is the person's answer, which a test or the environment
// scripts (CORVANA_CALENDAR_ACCESS=0 refuses; granted otherwise); it arrives on a later turn of
// the main loop. Saved events are kept for the run and recorded. Main thread.
class EventStore : public std::enable_shared_from_this<EventStore> {
  public:
    enum class EntityType { Event, Reminder };
    static constexpr const char* kDefaultCalendarTitle = "Calendar";
    static constexpr const char* kAccessVariable = "CORVANA_CALENDAR_ACCESS";
    using AccessCompletion = std::function<void(bool granted, const std::optional<base::Error>&)>;

    // Whether this store asks for access (stores of older systems do not).
    bool supportsAccessRequests() const { return true; }
    void requestAccessToEntityType(EntityType type, AccessCompletion completion);
    bool hasAccess() const { return granted_; }

    const std::string& defaultCalendarForNewEvents() const { return defaultCalendar_; }
    // Saves the event; fails without access.
    base::Status saveEvent(const CalendarEvent& event);

    // Every event saved in this run, by any store.
    static std::vector<CalendarEvent> savedEvents();
    // The next answers to access requests (tests); none: the environment decides.
    static void setAccessAnswer(std::optional<bool> granted);

  private:
    bool granted_ = false;
    std::string defaultCalendar_ = kDefaultCalendarTitle;
};

}  // namespace svc
