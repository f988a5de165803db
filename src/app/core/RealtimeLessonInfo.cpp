/*
 * Stores a slot's optional duration and its links to the exercise and to the owning workout.
 */
#include "app/core/RealtimeLessonInfo.h"

#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonsGroup.h"

std::optional<std::int64_t> RealtimeLessonInfo::duration() const {
    auto v = get("duration");
    // A null value means no duration was set, which callers can tell apart from a stored 0.
    if (v.isNull()) return std::nullopt;
    return v.intValue();
}

void RealtimeLessonInfo::setDuration(std::optional<std::int64_t> v) {
    // Without a number, the default Value is stored in place of any earlier duration.
    base::Value value;
    if (v) value = base::Value(*v);
    put("duration", std::move(value));
}

RealtimeLesson RealtimeLessonInfo::realtimeLesson() const {
    return getRelated<RealtimeLesson>("realtimeLesson");
}
void RealtimeLessonInfo::setRealtimeLesson(const RealtimeLesson& lesson) {
    putRelated("realtimeLesson", lesson);
}
RealtimeLessonsGroup RealtimeLessonInfo::realtimeLessonsGroup() const {
    return getRelated<RealtimeLessonsGroup>("realtimeLessonsGroup");
}
void RealtimeLessonInfo::setRealtimeLessonsGroup(const RealtimeLessonsGroup& group) {
    putRelated("realtimeLessonsGroup", group);
}
