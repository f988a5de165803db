/*
 * Wraps the record that a fetch template finds in a Lesson.
 */
#include "app/core/Lesson.h"

Lesson Lesson::lessonById(const std::string& lessonId) {
    return Lesson(
        lastFromTemplate("lesson_by_id", {{"lessonId", base::Value(lessonId)}}, kEntityName));
}
