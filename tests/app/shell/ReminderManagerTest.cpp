#include <gtest/gtest.h>

#include "app/core/AppSettings.h"
#include "app/shell/ReminderManager.h"

TEST(ReminderManager, FollowsTheRemindersFlag) {
    auto reminders = ReminderManager::shared();
    EXPECT_EQ(reminders->turnOnCount(), 0);

    EXPECT_TRUE(AppSettings::bScheduleAlert());  // the first read stores YES
    EXPECT_EQ(reminders->turnOnCount(), 1);
    EXPECT_EQ(reminders->scheduledReminders().size(), 5u);
    AppSettings::bScheduleAlert();  // stored now: no second scheduling
    EXPECT_EQ(reminders->turnOnCount(), 1);

    AppSettings::setBScheduleAlert(false);
    EXPECT_TRUE(reminders->scheduledReminders().empty());
    EXPECT_EQ(reminders->turnOffCount(), 1);
}

TEST(ReminderManager, AGoneManagerNoLongerListens) {
    auto reminders = ReminderManager::shared();
    ReminderManager::resetShared();
    std::weak_ptr<ReminderManager> gone = reminders;
    reminders.reset();
    ASSERT_TRUE(gone.expired());
    AppSettings::setBScheduleAlert(true);  // must not reach the destroyed manager
    EXPECT_EQ(ReminderManager::shared()->turnOnCount(), 0);
}
