/*
 * Applies a finished workout to the stored achievement items and announces what is reached.
 * trainingEnd() runs the chain rule, which ends with the variety rule, then the hours rule and the
 * days rule; the rules change rows and leave saving to their caller. What must last between
 * workouts is stored: the cycled section's last time and id, and each days item's last date. The
 * one member variable limits a run to a single notification. The grouping queries only read.
 */
#include "app/achievements/AchivementManager.h"

#include <bit>

#include "app/achievements/AchivementDOCycled.h"
#include "app/achievements/AchivementDODays.h"
#include "app/achievements/AchivementDOTimed.h"
#include "app/achievements/AchivementSectionCycled.h"
#include "app/achievements/AchivementSectionDays.h"
#include "app/achievements/AchivementSectionTimed.h"
#include "app/core/GeneralUtils.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"

namespace {
// Both values mirror what seeding writes into new rows; if one side changed alone, a fresh row
// would look like it had a past workout.
constexpr base::Time kManagerNeverDate = base::Time::fromSeconds(0);
constexpr const char* kNoWorkoutYet = "a";

base::Time now() {
    return base::Clock::current()->now();
}

bool isNever(const std::optional<base::Time>& date) {
    return !date || *date == kManagerNeverDate;
}

// The section of a kind is the last one stored.
template <class Section>
Section lastSection() {
    auto all = Section::allObjects();
    // With nothing stored the result is an empty handle, which callers must test before use.
    return all.empty() ? Section() : all.back();
}

template <class Item>
std::vector<Item> openItems(const AchivementSection& section) {
    // The handles are collected before any rule runs, so marking an item reached does not disturb
    // the caller's loop. An empty section gives no items, which spares the hours and days rules a
    // test.
    std::vector<Item> out;
    if (!section) return out;
    for (const auto& item : section.achivementsNotComplited()) out.emplace_back(item.object());
    return out;
}

// Calendar days since the item last counted; a never date counts as one.
long daysSince(const AchivementDODays& item, base::Time when) {
    auto last = item.trainigLastDay();
    return isNever(last) ? 1 : GeneralUtils::daysFrom(*last, when);
}
}  // namespace

std::shared_ptr<AchivementManager> AchivementManager::instance() {
    static base::SharedSlot<AchivementManager> slot;
    return slot.get();
}

AchivementManager::SectionsByIndex AchivementManager::sectionsByIndex() const {
    SectionsByIndex byIndex;
    for (auto& section : AchivementSection::allSections())
        byIndex.insert_or_assign(section.sectionID(), section);
    return byIndex;
}

AchivementManager::AchivementsByIndex AchivementManager::achivementsByIndexWithSections(
    const SectionsByIndex& sections) const {
    AchivementsByIndex byIndex;
    // Keyed by the section's own sectionID, not by the key it was filed under.
    for (const auto& [key, section] : sections) {
        if (!section) continue;
        byIndex.insert_or_assign(section.sectionID(), section.sortedAchivements());
    }
    return byIndex;
}

void AchivementManager::trainingEnd(const RealtimeLessonsGroup& workout) {
    BASE_DCHECK_MAIN_THREAD();
    // Cleared first so that each workout can announce one item. The order of the rules then
    // decides which: a chain or variety item goes ahead of a days item.
    newAchivementsIsShown_ = false;
    auto database = WorkoutDatabase::shared();
    checkCycledSectionAchievements(workout);
    database->saveContext();
    checkHoursAchivement();
    database->saveContext();
    checkDaysAchivements();
    database->saveContext();
}

void AchivementManager::showCompletedAlertForAchive(const AchivementDO& item) {
    if (newAchivementsIsShown_ || !item || !item.achivementIsComplite()) return;
    // Set before posting, so a further call made while observers run returns at the test above.
    newAchivementsIsShown_ = true;
    base::Dictionary info;
    info[kAchivementKey] = base::Value::object(std::make_shared<AchivementDO>(item.object()));
    base::NotificationCenter::defaultCenter().post(kAchivementCheckedNotification, nullptr,
                                                   base::Value(std::move(info)));
}

void AchivementManager::checkCycledSectionAchievements(const RealtimeLessonsGroup& workout) {
    auto section = lastSection<AchivementSectionCycled>();
    if (!section || !workout) return;
    const std::string key = workout.previewImageId();
    // Time and id have to be read before the setters below replace them with this workout's.
    const auto lastTime = section.trainingLastTime();
    std::string lastKey = section.trainingLastId();
    // The first workout counts as a repetition of itself: with the never date it falls inside the
    // window and takes counts from 0 to 1.
    if (lastKey == kNoWorkoutYet) lastKey = key;
    const base::Time when = now();
    section.setTrainingLastTime(when);
    section.setTrainingLastId(key);

    auto list = section.achivementsByTrainingId(key);
    auto first = section.cycledAchievementById("0");
    // A reached item 0 is replaced by an empty handle, which leaves it out of the updates through
    // first below.
    if (first && first.achivementIsComplite()) first = AchivementDOCycled();
    // Item 0 counts every chain; when it also counts this key it must not count twice.
    auto counted = [&](const AchivementDOCycled& item) {
        return !item.trainigId().empty() && !(first && item.achivementID() == 0);
    };

    // With a window of 15, a gap of 14 whole minutes still continues the chain and one of 15 does
    // not.
    const bool inside =
        isNever(lastTime) || GeneralUtils::minutesFrom(*lastTime, when) < kChainWindowMinutes;
    // The same workout inside the window extends the chain; another one inside it starts a new
    // chain at 1, being its first link. For workouts A, A, B ten minutes apart, an open item 0
    // with a higher target reads 1, 2, 1.
    if (inside && key == lastKey) {
        auto advance = [this](AchivementDOCycled& item) {
            const auto count = item.trainigCountIsDone() + 1;
            item.setTrainigCountIsDone(count);
            if (count != item.traningCount()) return;
            item.setAchivementIsComplite(true);
            showCompletedAlertForAchive(item);
        };
        if (first) advance(first);
        for (auto& item : list)
            if (counted(item)) advance(item);
    } else if (inside) {
        if (first) first.setTrainigCountIsDone(1);
        for (auto& item : list)
            if (counted(item)) item.setTrainigCountIsDone(1);
    } else {
        for (auto& item : list) item.setTrainigCountIsDone(0);
    }
    checkVarietyAchievementsWithLesson(workout);
}

void AchivementManager::checkVarietyAchievementsWithLesson(const RealtimeLessonsGroup& workout) {
    auto section = lastSection<AchivementSectionCycled>();
    if (!section || !workout) return;
    for (const char* id : {"4", "5"}) {
        auto item = section.cycledAchievementById(id);
        // markWorkout() rewrites the reached flag, so items already reached are kept away from it.
        if (item && !item.achivementIsComplite()) markWorkout(workout.groupId(), item);
    }
}

void AchivementManager::markWorkout(std::int64_t groupId, AchivementDOCycled& item) {
    // Adding 32 before the second remainder brings negative ids into 0...31 as well: 35 gives bit
    // 3 and -1 gives bit 31.
    const auto bit = static_cast<unsigned>(((groupId % 32) + 32) % 32);
    // Unsigned arithmetic lets bit 31 be set like the others; the attribute keeps the same 32 bits
    // as a signed number, negative once that bit is in.
    const auto field =
        static_cast<std::uint32_t>(item.trainingUpdateField().value_or(0)) | (1u << bit);
    item.setTrainingUpdateField(static_cast<std::int32_t>(field));
    const bool reached = checkCompletedWorkoutsCountForAchievement(item);
    item.setAchivementIsComplite(reached);
    if (reached) showCompletedAlertForAchive(item);
}

bool AchivementManager::checkCompletedWorkoutsCountForAchievement(AchivementDOCycled& item) {
    const auto field = static_cast<std::uint32_t>(item.trainingUpdateField().value_or(0));
    // Counts distinct bits, so repeating a group adds nothing: groups 3, 3 and 31 give 2.
    const std::int64_t done = std::popcount(field);
    item.setTrainigCountIsDone(done);
    return done >= item.traningCount();
}

void AchivementManager::checkHoursAchivement() {
    for (auto& item : openItems<AchivementDOTimed>(lastSection<AchivementSectionTimed>())) {
        // A target of 1 hour is reached by the ninth workout: eight add up to about 0.93 and nine
        // to about 1.05.
        const float hours = item.complitedHours() + kHoursPerWorkout;
        item.setComplitedHours(hours);
        if (hours >= item.totalHours()) item.setAchivementIsComplite(true);
    }
}

void AchivementManager::checkDaysAchivements() {
    const base::Time when = now();
    const base::Calendar calendar;
    for (auto& item : openItems<AchivementDODays>(lastSection<AchivementSectionDays>())) {
        const auto last = item.trainigLastDay();
        // A second workout on the same day leaves the count alone and only renews the date.
        if (!(last && calendar.isSameDay(*last, when))) {
            // With 3 days done and the last workout on Monday, one on Tuesday makes 4, while one
            // on Thursday starts the series again at 1.
            if (daysSince(item, when) == 1) {
                const auto days = item.complitedDays() + 1;
                item.setComplitedDays(days);
                if (days >= item.daysCount()) {
                    item.setAchivementIsComplite(true);
                    showCompletedAlertForAchive(item);
                }
            } else {
                item.setComplitedDays(1);
            }
        }
        // Written in each case and only after the gap was measured; set earlier, the gap would
        // come out as zero.
        item.setTrainigLastDay(when);
    }
}

void AchivementManager::checkAchivements() {
    BASE_DCHECK_MAIN_THREAD();
    const base::Time when = now();
    // A gap of one day can still be continued today, so it keeps its count. The stored date stays,
    // so the next workout sees the gap too and restarts at 1.
    for (auto& item : openItems<AchivementDODays>(lastSection<AchivementSectionDays>()))
        if (daysSince(item, when) > 1) item.setComplitedDays(0);
}
