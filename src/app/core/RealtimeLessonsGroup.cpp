/*
 * Finds stored workouts, puts their slots in playing order and derives the paths of their images.
 * The lookups run fetch templates or, for many ids, batched requests, and wrap the records found;
 * the category lookups also sort by groupId. From a workout, control goes through its slots to
 * each RealtimeLesson and on to the FitnessLesson. Slots come from the store as a set, so code
 * that depends on order must use the sorted methods.
 */
#include "app/core/RealtimeLessonsGroup.h"

#include <algorithm>

#include "app/core/CRFileUtils.h"
#include "app/core/FitnessLesson.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonInfo.h"
#include "app/core/RealtimeTableLesson.h"
#include "platform/store/Context.h"

namespace {
// The sort is stable, so workouts with equal groupIds keep the order in which they were fetched.
template <class T>
std::vector<T> sortedByGroupId(std::vector<T> list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const T& a, const T& b) { return a.groupId() < b.groupId(); });
    return list;
}
}  // namespace

RealtimeLessonsGroup RealtimeLessonsGroup::lessonsGroupByGroupId(std::int64_t groupId) {
    // By the indexed column: the launch asks once per listed workout.
    auto found = fromTemplate("realtime_lesson_group_by_group_id",
                              {{"groupId", base::Value(groupId)}}, kEntityName);
    return found.empty() ? RealtimeLessonsGroup() : RealtimeLessonsGroup(found.front());
}

std::vector<RealtimeLessonsGroup> RealtimeLessonsGroup::lessonsGroupsByGroupIds(
    const std::vector<std::int64_t>& groupIds) {
    auto c = context();
    // An empty id list returns before any request is built.
    if (!c || groupIds.empty()) return {};
    // A bound parameter each, a bounded number a statement.
    constexpr std::size_t kIdsAStatement = 500;
    std::vector<RealtimeLessonsGroup> groups;
    for (std::size_t start = 0; start < groupIds.size(); start += kIdsAStatement) {
        // The last batch may be shorter: 1200 ids are read as 0 to 499, 500 to 999 and 1000 to
        // 1199. Results are appended batch by batch, so the store's order holds within a batch
        // only.
        const std::size_t end = std::min(groupIds.size(), start + kIdsAStatement);
        std::vector<base::Value> ids;
        ids.reserve(end - start);
        for (std::size_t i = start; i < end; ++i) ids.emplace_back(groupIds[i]);
        auto found =
            c->fetch(store::FetchRequest(kEntityName).where(store::Predicate::in("groupId", ids)));
        // A failed batch is left out and the others are still returned, so a missing workout does
        // not prove that its id is not stored.
        if (!found) continue;
        for (auto& object : wrap<RealtimeLessonsGroup>(found.value()))
            groups.push_back(std::move(object));
    }
    return groups;
}

RealtimeLessonsGroup RealtimeLessonsGroup::lessonGroupIsInColection(bool inCollection,
                                                                    int category) {
    auto list = sortedByGroupId(wrap<RealtimeLessonsGroup>(fromTemplate(
        "realtime_lesson_group_is_in_collection",
        {{"bIsInCollection", base::Value(inCollection)}, {"category", base::Value(category)}},
        kEntityName)));
    // The list ascends, so the last entry has the highest groupId: of 3, 8 and 5 the workout
    // numbered 8 is returned. With no match the result is an empty object.
    return list.empty() ? RealtimeLessonsGroup() : list.back();
}

std::vector<RealtimeLessonsGroup> RealtimeLessonsGroup::lessonsOwn(int category) {
    return sortedByGroupId(wrap<RealtimeLessonsGroup>(
        fromTemplate("realtime_lesson_own", {{"category", base::Value(category)}}, kEntityName)));
}

std::vector<RealtimeLessonsGroup> RealtimeLessonsGroup::lessonsGroupsByCategory(int category,
                                                                                bool inCollection) {
    return sortedByGroupId(wrap<RealtimeLessonsGroup>(fromTemplate(
        "realtime_lesson_group_by_category",
        {{"category", base::Value(category)}, {"bIsInCollection", base::Value(inCollection)}},
        kEntityName)));
}

std::vector<RealtimeLessonInfo> RealtimeLessonsGroup::realtimeLessonIds() const {
    return getRelatedSet<RealtimeLessonInfo>("realtimeLessonIds");
}

std::vector<RealtimeTableLesson> RealtimeLessonsGroup::realtimeTableLessons() const {
    return getRelatedSet<RealtimeTableLesson>("realtimeTableLessons");
}

std::vector<RealtimeLesson> RealtimeLessonsGroup::allRealtimeLessons() const {
    auto slots = realtimeLessonIds();
    std::vector<RealtimeLesson> out;
    out.reserve(slots.size());
    // Each slot adds one entry, so an exercise used in two slots appears twice.
    for (const auto& slot : slots) out.push_back(slot.realtimeLesson());
    return out;
}

std::vector<RealtimeLessonInfo> RealtimeLessonsGroup::sortedRealtimeItems() const {
    auto slots = realtimeLessonIds();
    // Slots that share an index stay in the order the set gave them.
    std::stable_sort(slots.begin(), slots.end(),
                     [](const RealtimeLessonInfo& a, const RealtimeLessonInfo& b) {
                         return a.index() < b.index();
                     });
    return slots;
}

// Keeps one entry for each slot, even where the slot has no exercise, so position n here matches
// position n in sortedRealtimeItems.
std::vector<FitnessLesson> RealtimeLessonsGroup::fitnessLessons() const {
    std::vector<FitnessLesson> out;
    for (const auto& slot : sortedRealtimeItems())
        out.push_back(slot.realtimeLesson().fitnessLesson());
    return out;
}

std::vector<RealtimeTableLesson> RealtimeLessonsGroup::sortedTableLessons() const {
    auto slots = realtimeTableLessons();
    std::stable_sort(slots.begin(), slots.end(),
                     [](const RealtimeTableLesson& a, const RealtimeTableLesson& b) {
                         return a.lessonIndex() < b.lessonIndex();
                     });
    return slots;
}

// Category 2 with image id "15" gives "2_15". The groupId is not part of the key, so workouts
// sharing both values share the key.
std::string RealtimeLessonsGroup::groupKey() const {
    return std::to_string(category()) + "_" + previewImageId();
}

std::string RealtimeLessonsGroup::iconPreviewPath() const {
    // A user's own workout has its icon in the documents folder, while the others use an image
    // from the app's resources.
    if (bIsOwn()) return CRFileUtils::documentPath("BTr-" + previewImageId() + ".jpg");
    return CRFileUtils::resourcePath("iPhone_train_" + previewImageId() + "@2x.png");
}

std::string RealtimeLessonsGroup::previewImagePath() const {
    // Own workouts all share one default picture here, whatever their previewImageId.
    if (bIsOwn()) return CRFileUtils::resourcePath("Default_iPad_big.jpg");
    return CRFileUtils::resourcePath("b_" + previewImageId() + ".jpg");
}
