/*
 * Finished workouts are fed to AchivementManager at chosen times, and the tests compare the stored
 * progress and the announcements that follow. A step is a key, a group and a time; finish() turns
 * it into a clock setting and a trainingEnd() call. The fixture's observer collects the announced
 * items, while cycled(), days() and timed() look up an item by section type and id. The table test
 * empties and refills the store for each case, so no progress passes from one case to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/achievements/AchivementDOCycled.h"
#include "app/achievements/AchivementDODays.h"
#include "app/achievements/AchivementDOTimed.h"
#include "app/achievements/AchivementInitialization.h"
#include "app/achievements/AchivementManager.h"
#include "app/achievements/AchivementSectionCycled.h"
#include "app/core/AppSettings.h"
#include "app/core/Model.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/TimeZone.h"
#include "platform/store/Context.h"

namespace {

// The packaged list: cycled 0 "first" ×1, 1 "1" ×2, 2 "1" ×3, 3 "2" ×2, 4 and 5 variety ×3 and
// ×5; days 0 three days; timed 0 one hour.
class AchievementRules : public ::testing::Test {
  public:
    void SetUp() override {
        // A zone away from UTC, so that calendar days are the user's, not UTC's.
        base::TimeZone::setDefault(base::TimeZone::named("Europe/Berlin"));
        AchivementInitialization::install();
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        // The handler captures this, so the subscription is kept as a member and ends with the
        // fixture.
        announcements_ = base::NotificationCenter::defaultCenter().addObserver(
            AchivementManager::kAchivementCheckedNotification, [this](const base::Notification& n) {
                const base::Value* v = n.userInfo.find(AchivementManager::kAchivementKey);
                auto item = v ? v->getObject<AchivementDO>() : nullptr;
                // An announcement without a usable item is recorded as an empty one instead of
                // being skipped. announcedIds() shows it as -1, so a comparison of ids fails on
                // it.
                announced.push_back(item ? AchivementDO(item->object()) : AchivementDO());
            });
    }

    // Local wall time on 2026-01-15 plus `dayOffset` days.
    static base::Time at(int hour, int minute, int second = 0, int dayOffset = 0) {
        // The offset is added to the day of the month: -1 gives 14 January and 4 gives 19 January.
        // Berlin is at UTC+1 on all these days, with no clock change among them.
        return base::Calendar().date({2026, 1, 15 + dayOffset, hour, minute, second});
    }
    // Finishes the workout with that key and group at that time.
    static void finish(const std::string& key, std::int64_t groupId, base::Time when) {
        // trainingEnd() is given no time, so the clock has to be set first. The current clock must
        // be a ManualClock, because the cast gives null for any other kind.
        std::dynamic_pointer_cast<base::ManualClock>(base::Clock::current())->set(when);
        auto group = RealtimeLessonsGroup::createObject();
        group.setPreviewImageId(key);
        group.setGroupId(groupId);
        AchivementManager::instance()->trainingEnd(group);
    }
    // The item is looked up on each call, so a check sees the state after the steps. For a deleted
    // item the result tests as false. The section types are 1 for cycled, 0 for days and 2 for
    // timed.
    static AchivementDOCycled cycled(std::int64_t id) {
        return AchivementDOCycled(
            AchivementSection::achivementSectionByType(1).sectionAchievementById(id).object());
    }
    static AchivementDODays days(std::int64_t id) {
        return AchivementDODays(
            AchivementSection::achivementSectionByType(0).sectionAchievementById(id).object());
    }
    static AchivementDOTimed timed(std::int64_t id) {
        return AchivementDOTimed(
            AchivementSection::achivementSectionByType(2).sectionAchievementById(id).object());
    }
    std::vector<std::int64_t> announcedIds() const {
        std::vector<std::int64_t> ids;
        for (const auto& item : announced) ids.push_back(item ? item.achivementID() : -1);
        return ids;
    }

    std::vector<AchivementDO> announced;

  private:
    base::Subscription announcements_;
};

struct Step {
    std::string key;
    std::int64_t groupId;
    base::Time when;
};

struct RuleCase {
    const char* name;
    // Runs once the list is filled, since it changes or deletes items in it.
    std::function<void()> prepare;  // may change targets before the steps
    std::vector<Step> steps;
    std::function<void(AchievementRules&)> check;
};

}  // namespace

TEST_F(AchievementRules, FinishedWorkoutsAdvanceTheItems) {
    const auto noChange = [] {};
    // Item 0 out of reach, so that it keeps counting.
    const auto firstNeedsFive = [] { cycled(0).setTraningCount(5); };
    const std::vector<RuleCase> cases = {
        {"the first workout ever counts as a repetition and announces item 0",
         noChange,
         {{"1", 1, at(10, 0)}},
         [](AchievementRules& t) {
             // Item 0 counts because this is the first workout ever, not because of the key. Items
             // 1 and 2 both follow key "1" and rise together, while item 3 waits for key "2".
             EXPECT_EQ(cycled(0).trainigCountIsDone(), 1);
             EXPECT_TRUE(cycled(0).achivementIsComplite());
             EXPECT_EQ(cycled(1).trainigCountIsDone(), 1);
             EXPECT_EQ(cycled(2).trainigCountIsDone(), 1);
             EXPECT_EQ(cycled(3).trainigCountIsDone(), 0);
             EXPECT_EQ(t.announcedIds(), std::vector<std::int64_t>{0});
             ASSERT_EQ(t.announced.size(), 1u);
             EXPECT_EQ(t.announced[0].achivementSectionType(), 1);
             auto section =
                 AchivementSectionCycled(AchivementSection::achivementSectionByType(1).object());
             EXPECT_EQ(section.trainingLastId(), "1");
             EXPECT_EQ(section.trainingLastTime(), at(10, 0));
         }},
        {"14 whole minutes later is inside the window",
         noChange,
         {{"1", 1, at(10, 0, 30)}, {"1", 1, at(10, 14, 59)}},
         [](AchievementRules& t) {
             // From 10:00:30 to 10:14:59 is 14 minutes 29 seconds, so the chain goes on. Item 1
             // reaches its target of 2; item 2 needs one more.
             EXPECT_EQ(cycled(1).trainigCountIsDone(), 2);
             EXPECT_TRUE(cycled(1).achivementIsComplite());
             EXPECT_EQ(cycled(2).trainigCountIsDone(), 2);
             EXPECT_EQ(t.announcedIds(), (std::vector<std::int64_t>{0, 1}));
         }},
        {"15 whole minutes later is outside the window",
         noChange,
         {{"1", 1, at(10, 0, 30)}, {"1", 1, at(10, 15, 0)}},
         [](AchievementRules& t) {
             // Only 14 minutes 30 seconds pass, yet the clock goes from minute 0 to minute 15 and
             // the chain is broken. A limit of 900 elapsed seconds would fail here. The late
             // workout leaves 0 and not 1, so it doesn't open a new chain itself.
             EXPECT_EQ(cycled(1).trainigCountIsDone(), 0);
             EXPECT_EQ(cycled(2).trainigCountIsDone(), 0);
             EXPECT_EQ(t.announcedIds(), std::vector<std::int64_t>{0});
         }},
        {"another workout inside the window starts its own chain",
         firstNeedsFive,
         {{"1", 1, at(10, 0)}, {"1", 1, at(10, 5)}, {"2", 2, at(10, 10)}},
         [](AchievementRules&) {
             // Key "2" moves item 3 to 1 without touching the chain of key "1", which stays at 2.
             // Item 0 isn't raised by the later workouts, as only the first one counts for it
             // here.
             EXPECT_EQ(cycled(0).trainigCountIsDone(), 1);
             EXPECT_EQ(cycled(1).trainigCountIsDone(), 2);
             EXPECT_EQ(cycled(2).trainigCountIsDone(), 2);
             EXPECT_EQ(cycled(3).trainigCountIsDone(), 1);
         }},
        {"the same workout 40 minutes later drops its chain; item 0 keeps its count",
         firstNeedsFive,
         {{"1", 1, at(10, 0)}, {"1", 1, at(10, 40)}},
         [](AchievementRules&) {
             EXPECT_EQ(cycled(0).trainigCountIsDone(), 1);
             EXPECT_EQ(cycled(1).trainigCountIsDone(), 0);
             EXPECT_EQ(cycled(2).trainigCountIsDone(), 0);
         }},
        {"item 0 that also counts the workout's key counts once",
         [] {
             cycled(0).setTrainigId("1");
             cycled(0).setTraningCount(3);
         },
         {{"1", 1, at(10, 0)}, {"1", 1, at(10, 5)}},
         [](AchievementRules&) {
             // The first workout fits item 0 twice, as the first ever and by its key, but adds 1.
             // The second adds 1 by key, giving 2. Counting both reasons would give 3 and reach
             // the target.
             EXPECT_EQ(cycled(0).trainigCountIsDone(), 2);
             EXPECT_FALSE(cycled(0).achivementIsComplite());
         }},
        {"a reached item 0 is left alone and not announced again",
         noChange,
         {{"1", 1, at(10, 0)}, {"1", 1, at(10, 5)}, {"1", 1, at(10, 10)}},
         [](AchievementRules& t) {
             // Each workout reaches one target: item 0 at the first, item 1 at the second and item
             // 2 at the third. Items already reached don't appear in the list again.
             EXPECT_EQ(cycled(0).trainigCountIsDone(), 1);
             EXPECT_EQ(t.announcedIds(), (std::vector<std::int64_t>{0, 1, 2}));
         }},
        {"variety marks groups 1, 2 and 2 again as bits 110, a count of 2",
         noChange,
         {{"1", 1, at(10, 0)}, {"2", 2, at(11, 0)}, {"2", 2, at(12, 0)}},
         [](AchievementRules&) {
             // Group 1 sets the bit worth 2 and group 2 the bit worth 4, together 6 or binary 110.
             // The second workout of group 2 finds its bit set, so the count stays 2, below item
             // 4's target of 3.
             EXPECT_EQ(cycled(4).printUDTField(), "110");
             EXPECT_EQ(cycled(4).trainigCountIsDone(), 2);
             EXPECT_FALSE(cycled(4).achivementIsComplite());
             EXPECT_EQ(cycled(5).printUDTField(), "110");
         }},
        {"groups 3 and 35 share a bit",
         noChange,
         {{"x", 3, at(10, 0)}, {"y", 35, at(11, 0)}},
         [](AchievementRules&) {
             // Bits repeat every 32 groups: 35 - 32 = 3, so both workouts set bit 3, printed as
             // 1000. The differing keys "x" and "y" make no difference to variety.
             EXPECT_EQ(cycled(4).printUDTField(), "1000");
             EXPECT_EQ(cycled(4).trainigCountIsDone(), 1);
         }},
        {"a days item counted yesterday at 23:50 rises today at 00:10",
         noChange,
         {{"1", 1, at(23, 50, 0, -1)}, {"1", 1, at(0, 10)}},
         [](AchievementRules&) {
             // The workouts are 20 minutes apart but on two Berlin days. In UTC they are at 22:50
             // and 23:10 on 14 January, so counting UTC days would leave 1 here.
             EXPECT_EQ(days(0).complitedDays(), 2);
             EXPECT_EQ(days(0).trainigLastDay(), at(0, 10));
         }},
        {"a second workout on the same day moves the day but not the count",
         noChange,
         {{"1", 1, at(8, 0)}, {"1", 1, at(20, 0)}},
         [](AchievementRules&) {
             // The stored last day is the full time of the latest workout, so it moves from 8:00
             // to 20:00 even though the day was already counted.
             EXPECT_EQ(days(0).complitedDays(), 1);
             EXPECT_EQ(days(0).trainigLastDay(), at(20, 0));
         }},
        {"a three-day gap restarts the series at 1",
         noChange,
         {{"1", 1, at(10, 0)}, {"1", 1, at(10, 0, 0, 1)}, {"1", 1, at(10, 0, 0, 4)}},
         [](AchievementRules&) { EXPECT_EQ(days(0).complitedDays(), 1); }},
        {"three days in a row reach and announce the days item",
         firstNeedsFive,
         {{"a", 1, at(10, 0)}, {"b", 1, at(10, 0, 0, 1)}, {"c", 1, at(10, 0, 0, 2)}},
         [](AchievementRules& t) {
             // Keys "a", "b" and "c" match no chain item, and the single group keeps variety at
             // one bit. The days item is thus the only one that can be reached.
             EXPECT_EQ(days(0).complitedDays(), 3);
             EXPECT_TRUE(days(0).achivementIsComplite());
             // Stops the check when the list is empty, before its first element is read.
             ASSERT_EQ(t.announced.size(), 1u);
             EXPECT_EQ(t.announced[0].achivementSectionType(), 0);
             EXPECT_EQ(t.announced[0].achivementID(), 0);
         }},
        {"a variety item reached in the same run as a days item is the one announced",
         firstNeedsFive,
         {{"a", 1, at(10, 0)}, {"b", 2, at(10, 0, 0, 1)}, {"c", 3, at(10, 0, 0, 2)}},
         [](AchievementRules& t) {
             // Groups 1, 2 and 3 fill item 4 on the same workout that completes the third day.
             // Both are stored as reached, but a run announces one item, and the cycled section
             // wins over the days section.
             EXPECT_TRUE(days(0).achivementIsComplite());
             EXPECT_TRUE(cycled(4).achivementIsComplite());
             ASSERT_EQ(t.announced.size(), 1u);
             EXPECT_EQ(t.announced[0].achivementSectionType(), 1);
             EXPECT_EQ(t.announced[0].achivementID(), 4);
         }},
        {"a clock set back since the last workout still counts inside the window",
         noChange,
         {{"1", 1, at(10, 30)}, {"1", 1, at(10, 0)}},
         [](AchievementRules& t) {
             // The second workout is 30 minutes before the first, a difference of -30, which is
             // under the limit. Taking the absolute difference would break the chain.
             EXPECT_EQ(cycled(1).trainigCountIsDone(), 2);
             EXPECT_TRUE(cycled(1).achivementIsComplite());
             EXPECT_EQ(t.announcedIds(), (std::vector<std::int64_t>{0, 1}));
         }},
        {"a clock set back a day restarts the days series at 1",
         firstNeedsFive,
         {{"a", 1, at(10, 0)}, {"b", 1, at(10, 0, 0, 1)}, {"c", 1, at(10, 0)}},
         [](AchievementRules& t) {
             // The series stands at 2 when the third workout falls a day before the last one. That
             // isn't the next day, so the count starts again at 1 and the last day moves back with
             // the clock.
             EXPECT_EQ(days(0).complitedDays(), 1);
             EXPECT_FALSE(days(0).achivementIsComplite());
             EXPECT_EQ(days(0).trainigLastDay(), at(10, 0));
             EXPECT_TRUE(t.announced.empty());
         }},
        {"without items 0, 4 and 5 the chain items still count",
         [] {
             for (std::int64_t id : {0, 4, 5}) CrManagedObject::deleteObject(cycled(id));
         },
         {{"1", 1, at(10, 0)}, {"1", 1, at(10, 5)}},
         [](AchievementRules& t) {
             // The lookup of the deleted item gives an empty handle. Its absence doesn't stop the
             // run, and with item 0 gone the first announcement is item 1, on the second workout.
             EXPECT_FALSE(cycled(0));
             EXPECT_EQ(cycled(1).trainigCountIsDone(), 2);
             EXPECT_EQ(cycled(2).trainigCountIsDone(), 2);
             EXPECT_EQ(t.announcedIds(), std::vector<std::int64_t>{1});
         }},
        {"two items reached in one run: one announcement, both stored",
         [] { cycled(1).setTraningCount(1); },
         {{"1", 1, at(10, 0)}},
         [](AchievementRules& t) {
             // Lowering item 1's target to 1 makes one workout reach both items. Item 0 gets the
             // announcement, and item 1 is still stored as reached.
             EXPECT_TRUE(cycled(0).achivementIsComplite());
             EXPECT_TRUE(cycled(1).achivementIsComplite());
             EXPECT_EQ(t.announcedIds(), std::vector<std::int64_t>{0});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkoutDatabase::shared()->clearAllData();  // a fresh store for each case
        // Clearing the store removes the sections as well, and without them a finished workout
        // changes nothing. The list must be back before prepare() looks up its items.
        AchivementInitialization::initDataWithLanguage("en_US");
        announced.clear();
        c.prepare();
        for (const auto& step : c.steps) finish(step.key, step.groupId, step.when);
        c.check(*this);
    }
}

TEST_F(AchievementRules, HoursItemOfOneHourIsReachedByTheNinthWorkoutAndNeverAnnounced) {
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        // Each workout adds about 0.1167 hours, which is 7 minutes. Eight make 0.93 hours, short
        // of the target, and nine make 1.05.
        finish("z", 7, at(10 + n, 0));
        EXPECT_EQ(timed(0).achivementIsComplite(), n == 9);
    }
    // The stored value is a sum of nine fractions, so it is compared with a small tolerance and
    // not for equality.
    EXPECT_NEAR(timed(0).complitedHours(), 9 * 0.11666667f, 1e-5);
    for (const auto& item : announced) EXPECT_NE(item.achivementSectionType(), 2);
}

TEST_F(AchievementRules, ProgressIsStored) {
    finish("1", 1, at(10, 0));
    // Resetting the context drops what is held only in memory, so the values read below must have
    // been saved by trainingEnd() itself.
    WorkoutDatabase::shared()->managedObjectContext()->reset();
    EXPECT_EQ(cycled(1).trainigCountIsDone(), 1);
    EXPECT_EQ(days(0).complitedDays(), 1);
    EXPECT_TRUE(cycled(0).achivementIsComplite());
}

// Both cases work on the one workout finished at 10:00 and run in order: the first must leave the
// count at 1 for the second to restart. The times are 37 hours and 38 hours 5 minutes after it, so
// calendar days decide, not elapsed hours. The restart gives 0, as opening the list is not a
// workout, and the last day stays as it was.
TEST_F(AchievementRules, OpeningTheListRestartsOnlyBrokenDaySeries) {
    finish("1", 1, at(10, 0));
    const struct {
        const char* name;
        base::Time when;
        std::int64_t expected;
    } cases[] = {
        {"the next day keeps the series", at(23, 0, 0, 1), 1},
        {"two days later restarts it", at(0, 5, 0, 2), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::dynamic_pointer_cast<base::ManualClock>(base::Clock::current())->set(c.when);
        AchivementManager::instance()->checkAchivements();
        EXPECT_EQ(days(0).complitedDays(), c.expected);
        EXPECT_EQ(days(0).trainigLastDay(), at(10, 0));
    }
}

// Both entry points must cope with an empty store, and neither may create items in it, which the
// last check confirms.
TEST_F(AchievementRules, WithoutSectionsNothingHappens) {
    WorkoutDatabase::shared()->clearAllData();
    finish("1", 1, at(10, 0));
    AchivementManager::instance()->checkAchivements();
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(AchivementDO::allObjects().empty());
}
