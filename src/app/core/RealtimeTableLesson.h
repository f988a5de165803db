/*
 * Declares the slot that places a table in a workout. The import numbers lessonIndex from 0,
 * separately from the exercise slots, and RealtimeLessonsGroup sorts by it, so both kinds of slot
 * can hold the same number.
 */
#pragma once

#include <cstdint>

#include "app/core/CrManagedObject.h"

class RealtimeLessonsGroup;
class TableLesson;

// One table slot of a workout.
class RealtimeTableLesson : public CrEntity<RealtimeTableLesson> {
  public:
    static constexpr const char* kEntityName = "RealtimeTableLesson";
    using CrEntity::CrEntity;

    static bool clearAllLessons() { return clearAllObjects(); }

    std::int64_t lessonIndex() const { return getInt("lessonIndex"); }
    void setLessonIndex(std::int64_t v) { put("lessonIndex", v); }
    TableLesson tableLesson() const;
    void setTableLesson(const TableLesson& table);
    RealtimeLessonsGroup realtimeGroup() const;
    void setRealtimeGroup(const RealtimeLessonsGroup& group);
};
