#pragma once

#include <memory>
#include <vector>

#include "platform/base/Subscription.h"
#include "platform/base/Time.h"

// The workout reminders. Least form: the scheduled local notifications are kept as a list of
// fire dates, which tests read; the full shell hands them to the device's notification service.
// Follows the reminders flag through kDXScheduleAlertChangedNotification.
class ReminderManager {
  public:
    ReminderManager();
    ReminderManager(const ReminderManager&) = delete;
    ReminderManager& operator=(const ReminderManager&) = delete;

    static constexpr int kReminderDays[] = {2, 4, 7, 11, 16};
    static constexpr int kReminderHour = 10;
    static constexpr int kReminderMinute = 30;

    static std::shared_ptr<ReminderManager> shared();
    // Forgets the shared manager; for tests.
    static void resetShared();

    // Schedules five reminders, 2, 4, 7, 11 and 16 days ahead at 10:30 (calendar days).
    void turnReminderOn();
    // Cancels every local notification of the application.
    void turnReminderOff();
    // Reads the reminders flag ("alertTraining"; absent counts as YES and is stored so), cancels
    // every reminder and schedules them again when the flag is YES.
    void reset();

    const std::vector<base::Time>& scheduledReminders() const { return scheduled_; }
    int turnOnCount() const { return turnOnCount_; }
    int turnOffCount() const { return turnOffCount_; }

  private:
    std::vector<base::Time> scheduled_;
    int turnOnCount_ = 0;
    int turnOffCount_ = 0;
    base::Subscription alertChanged_;
};
