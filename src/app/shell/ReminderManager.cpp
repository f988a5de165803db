#include "app/shell/ReminderManager.h"

#include "app/core/AppSettings.h"
#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/UserDefaults.h"

namespace {
base::SharedSlot<ReminderManager>& slot() {
    static base::SharedSlot<ReminderManager> slot;
    return slot;
}
constexpr const char* kAlertTrainingKey = "alertTraining";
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

void ReminderManager::turnReminderOn() {
    ++turnOnCount_;
    scheduled_.clear();
    base::Calendar calendar;
    base::Time now = base::Clock::current()->now();
    for (int days : kReminderDays) {
        base::DateComponents c =
            calendar.components(calendar.add(now, base::CalendarUnit::Day, days));
        c.hour = kReminderHour;
        c.minute = kReminderMinute;
        c.second = 0;
        scheduled_.push_back(calendar.date(c));
    }
}

void ReminderManager::turnReminderOff() {
    ++turnOffCount_;
    scheduled_.clear();
}

void ReminderManager::reset() {
    auto defaults = base::UserDefaults::standard();
    auto flag = defaults->boolForKey(kAlertTrainingKey);
    if (!flag) {
        (void)defaults->set(kAlertTrainingKey, base::Value(true));
        defaults->synchronizeSoon();
        flag = true;
    }
    turnReminderOff();
    if (*flag) turnReminderOn();
}
