/*
 * Pairs one table with a duration chosen by the caller; both are fixed at construction, and the
 * duration is independent of the table's own lessonTimeInSec. The factory does the same as the
 * constructor but returns shared ownership.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "app/core/TableLesson.h"

// A whole table with a duration in seconds (builder screens).
class TableTimedLesson {
  public:
    TableTimedLesson(TableLesson tableLesson, std::uint64_t duration)
        : tableLesson_(std::move(tableLesson)), duration_(duration) {}

    static std::shared_ptr<TableTimedLesson> tableTimedLessonWithTableLesson(
        TableLesson tableLesson, std::uint64_t duration) {
        return std::make_shared<TableTimedLesson>(std::move(tableLesson), duration);
    }

    const TableLesson& tableLesson() const { return tableLesson_; }
    std::uint64_t duration() const { return duration_; }

  private:
    TableLesson tableLesson_;
    std::uint64_t duration_;
};
