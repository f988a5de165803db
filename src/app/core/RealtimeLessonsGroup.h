#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/CrManagedObject.h"

class FitnessLesson;
class RealtimeLesson;
class RealtimeLessonInfo;
class RealtimeTableLesson;

// A workout: texts, preview image id, catalogue number, exercise slots and table slots.
class RealtimeLessonsGroup : public CrEntity<RealtimeLessonsGroup> {
  public:
    static constexpr const char* kEntityName = "RealtimeLessonsGroup";
    using CrEntity::CrEntity;

    // The first workout whose groupId equals the number; empty when none.
    static RealtimeLessonsGroup lessonsGroupByGroupId(std::int64_t groupId);
    // The workouts of those groupIds, in the order the store keeps them: each id's first is the
    // one lessonsGroupByGroupId finds. What else is stored is not read.
    static std::vector<RealtimeLessonsGroup> lessonsGroupsByGroupIds(
        const std::vector<std::int64_t>& groupIds);
    static bool clearAllGroups() { return clearAllObjects(); }
    static RealtimeLessonsGroup lessonGroupIsInColection(bool inCollection, int category);
    static std::vector<RealtimeLessonsGroup> lessonsOwn(int category);
    static std::vector<RealtimeLessonsGroup> lessonsGroupsByCategory(int category,
                                                                     bool inCollection);

    std::int64_t groupId() const { return getInt("groupId"); }
    void setGroupId(std::int64_t v) { put("groupId", v); }
    std::int64_t category() const { return getInt("category"); }
    void setCategory(std::int64_t v) { put("category", v); }
    std::string title() const { return getString("title"); }
    void setTitle(const std::string& v) { put("title", v); }
    std::string descriptionText() const { return getString("descriptionText"); }
    void setDescriptionText(const std::string& v) { put("descriptionText", v); }
    std::string previewImageId() const { return getString("previewImageId"); }
    void setPreviewImageId(const std::string& v) { put("previewImageId", v); }
    std::string time() const { return getString("time"); }
    void setTime(const std::string& v) { put("time", v); }
    bool bIsOwn() const { return getBool("bIsOwn"); }
    void setBIsOwn(bool v) { put("bIsOwn", v); }
    bool bIsInCollection() const { return getBool("bIsInCollection"); }
    void setBIsInCollection(bool v) { put("bIsInCollection", v); }

    std::vector<RealtimeLessonInfo> realtimeLessonIds() const;
    std::vector<RealtimeTableLesson> realtimeTableLessons() const;

    // The exercise of every slot, in the set's own order.
    std::vector<RealtimeLesson> allRealtimeLessons() const;
    // The slots sorted by index, and their exercises in that order.
    std::vector<RealtimeLessonInfo> sortedRealtimeItems() const;
    std::vector<FitnessLesson> fitnessLessons() const;
    // The table slots sorted by lessonIndex.
    std::vector<RealtimeTableLesson> sortedTableLessons() const;
    // "<category>_<previewImageId>"
    std::string groupKey() const;
    std::string iconPreviewPath() const;
    std::string previewImagePath() const;
};
