#pragma once

#include <memory>
#include <vector>

#include "platform/base/Subscription.h"
#include "platform/base/Time.h"
#include "platform/svc/EventEditViewController.h"
#include "platform/svc/EventStore.h"

// The workout reminders: five local notifications, 2, 4, 7, 11 and 16 days after arming at
// 10:30 local time, each with its own text. Start-up re-arms them once per launch (`reset`);
// the options switch turns them on and off through the reminders flag
// (kDXScheduleAlertChangedNotification). It also offers a ten-minute workout event for the
// person's calendar through the system event editor (`scheduleWorkout`).
class ReminderManager : public svc::EventEditViewDelegate,
                        public std::enable_shared_from_this<ReminderManager> {
  public:
    ReminderManager();
    ReminderManager(const ReminderManager&) = delete;
    ReminderManager& operator=(const ReminderManager&) = delete;

    static constexpr int kReminderHour = 10;
    static constexpr int kReminderMinute = 30;
    static constexpr const char* kTextKeyPrefix = "txt_notification_text_";
    static constexpr const char* kEventTitleKey = "Dorvex workout";
    static constexpr double kEventDuration = 600;

    static std::shared_ptr<ReminderManager> shared();
    // Forgets the shared manager; for tests.
    static void resetShared();
    // 2, 4, 7, 11, 16.
    static const std::vector<int>& notificationDays();

    // Schedules the five reminders, in the language of the moment; cancels nothing.
    void turnReminderOn();
    // Cancels every local notification of the application.
    void turnReminderOff();
    // With the reminders enabled ("alertTraining", YES while unset): cancel all, then arm anew.
    // Disabled: nothing, the pending ones stay.
    void reset();
    // Today at 10:30 with the seconds of now, then `days` calendar days later (the same local
    // time across a summer-time change).
    base::Time reminderDateAddingDaysCount(int days) const;

    // Asks for calendar access; once granted, the workout event in the system editor.
    static void scheduleWorkout();
    // The event, starting now for ten minutes in the default calendar, in the editor presented
    // over the front of the slide-out container.
    void createEventAndPresentViewController(const std::shared_ptr<svc::EventStore>& store);
    // Whatever the editor's outcome, it is dismissed.
    void eventEditViewControllerDidCompleteWithAction(svc::EventEditViewController& controller,
                                                      svc::EventEditViewAction action) override;

  private:
    base::Subscription alertChanged_;
};
