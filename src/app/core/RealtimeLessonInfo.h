/*
 * Declares the slot that ties one exercise to a workout, with a position and a duration. The
 * workout import numbers slots from 0, and RealtimeLessonsGroup sorts by that index, since the
 * related set itself is not relied on for order.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "app/core/CrManagedObject.h"

class RealtimeLesson;
class RealtimeLessonsGroup;

// One exercise slot of a workout.
class RealtimeLessonInfo : public CrEntity<RealtimeLessonInfo> {
  public:
    static constexpr const char* kEntityName = "RealtimeLessonInfo";
    using CrEntity::CrEntity;

    static bool clearAllInfos() { return clearAllObjects(); }

    std::int64_t index() const { return getInt("index"); }
    void setIndex(std::int64_t v) { put("index", v); }
    // Absent when the slot names an unknown exercise.
    std::optional<std::int64_t> duration() const;
    void setDuration(std::optional<std::int64_t> v);
    RealtimeLesson realtimeLesson() const;
    void setRealtimeLesson(const RealtimeLesson& lesson);
    RealtimeLessonsGroup realtimeLessonsGroup() const;
    void setRealtimeLessonsGroup(const RealtimeLessonsGroup& group);
};
