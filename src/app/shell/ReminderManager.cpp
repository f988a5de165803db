/*
 * Schedules the workout reminders as local notifications and offers a workout event for the
 * calendar. The constructor only subscribes to the reminders switch; arming happens when that
 * notification arrives or through reset(). The calendar path is separate: scheduleWorkout() asks
 * for access and hops to the main thread, where the shared manager presents the system editor and
 * later, as its delegate, dismisses it. Scheduling and presenting must run on the main thread.
 */
#include "app/shell/ReminderManager.h"

#include "app/core/AppSettings.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Localization.h"
#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/ui/Application.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/Window.h"

namespace {
base::SharedSlot<ReminderManager>& slot() {
    static base::SharedSlot<ReminderManager> slot;
    return slot;
}
}  // namespace

ReminderManager::ReminderManager() {
    alertChanged_ = base::NotificationCenter::defaultCenter().addObserver(
        kDXScheduleAlertChangedNotification, [this](const base::Notification& n) {
            if (n.userInfo["value"].boolValue())
                turnReminderOn();
            else
                turnReminderOff();
        });
}

std::shared_ptr<ReminderManager> ReminderManager::shared() {
    return slot().get();
}

void ReminderManager::resetShared() {
    slot().reset();
}

const std::vector<int>& ReminderManager::notificationDays() {
    static const std::vector<int> days = {2, 4, 7, 11, 16};
    return days;
}

namespace {

// Today at the reminder time (the current second kept), so many days ahead.
base::Time reminderDate(const base::Calendar& calendar, int days) {
    // The offset is added as calendar days after the time is set, so the local hour holds. At
    // 18:05:20 on 1 March, an offset of 2 gives 3 March, 10:30:20. With 2 as the smallest reminder
    // offset, a reminder lies in the future even when armed late in the evening.
    base::DateComponents today = calendar.components(base::Clock::current()->now());
    today.hour = ReminderManager::kReminderHour;
    today.minute = ReminderManager::kReminderMinute;
    return calendar.add(calendar.date(today), base::CalendarUnit::Day, days);
}

}  // namespace

base::Time ReminderManager::reminderDateAddingDaysCount(int days) const {
    return reminderDate(base::Calendar(), days);
}

void ReminderManager::turnReminderOn() {
    BASE_DCHECK_MAIN_THREAD();
    const base::Calendar calendar;  // one for the five dates: making one asks ICU for the zone
    // Numbers the texts from 1 in step with the days: day 2 takes txt_notification_text_1, day 16
    // takes txt_notification_text_5.
    int k = 1;
    for (int days : notificationDays()) {
        ui::LocalNotification reminder;
        reminder.fireDate = reminderDate(calendar, days);
        reminder.alertBody =
            Localization::instance()->stringWithKey(kTextKeyPrefix + std::to_string(k++));
        reminder.soundName = ui::LocalNotification::kDefaultSoundName;
        ui::Application::shared().scheduleLocalNotification(reminder);
    }
}

void ReminderManager::turnReminderOff() {
    BASE_DCHECK_MAIN_THREAD();
    ui::Application::shared().cancelAllLocalNotifications();
}

namespace {

// The front of the window's slide-out container, which presents the editor.
std::shared_ptr<ui::ViewController> frontController() {
    auto window = ui::Application::shared().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // With another kind of root, the root itself presents; without a key window the result is
    // null.
    if (auto reveal = std::dynamic_pointer_cast<ui::SlideOutViewController>(root))
        return reveal->frontViewController();
    return root;
}

}  // namespace

void ReminderManager::scheduleWorkout() {
    auto store = std::make_shared<svc::EventStore>();
    if (!store->supportsAccessRequests()) return;
    // The callback keeps the store alive, and the editor gets the same store that access was
    // granted to. A refusal ends here silently.
    store->requestAccessToEntityType(
        svc::EventStore::EntityType::Event,
        [store](bool granted, const std::optional<base::Error>&) {
            if (!granted) return;
            // Presenting needs the main thread, whichever thread the answer arrives on.
            base::postToMain([store] { shared()->createEventAndPresentViewController(store); });
        });
}

void ReminderManager::createEventAndPresentViewController(
    const std::shared_ptr<svc::EventStore>& store) {
    BASE_DCHECK_MAIN_THREAD();
    svc::CalendarEvent event;
    event.title = DXULocalizationManager::shared()->localizedStringForKey(kEventTitleKey);
    event.startDate = base::Clock::current()->now();
    // Derived from the start rather than from a second clock reading, so the event lasts exactly
    // 600 seconds.
    event.endDate = event.startDate + kEventDuration;
    event.calendar = store->defaultCalendarForNewEvents();
    auto editor = std::make_shared<svc::EventEditViewController>(event, store);
    editor->setEditViewDelegate(shared_from_this());
    auto front = frontController();
    if (!front) {
        LOG_WARNING("reminders: no screen to present the event editor from");
        return;
    }
    front->presentViewController(editor, true);
}

void ReminderManager::eventEditViewControllerDidCompleteWithAction(svc::EventEditViewController&,
                                                                   svc::EventEditViewAction) {
    if (auto front = frontController()) front->dismissViewControllerAnimated(true);
}

void ReminderManager::reset() {
    if (!AppSettings::bScheduleAlert()) return;
    // Cancelling comes first: it clears every pending notification, so the other order would wipe
    // out the reminders just armed.
    turnReminderOff();
    turnReminderOn();
}
