#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/store/EntityObject.h"

// One step of a played workout: the exercise record (a RealtimeLesson, or a TableLesson for the
// builder), whole seconds, and the slot index when there was one.
class RealtimeTimedLesson {
  public:
    RealtimeTimedLesson(store::EntityObject lesson, std::uint64_t duration,
                        std::optional<std::int64_t> index = std::nullopt)
        : lesson_(std::move(lesson)), duration_(duration), index_(index) {}

    static std::shared_ptr<RealtimeTimedLesson> timedLessonWithLesson(
        store::EntityObject lesson, std::uint64_t duration,
        std::optional<std::int64_t> index = std::nullopt) {
        return std::make_shared<RealtimeTimedLesson>(std::move(lesson), duration, index);
    }

    const store::EntityObject& lesson() const { return lesson_; }
    std::uint64_t duration() const { return duration_; }
    const std::optional<std::int64_t>& index() const { return index_; }

  private:
    store::EntityObject lesson_;
    std::uint64_t duration_;
    std::optional<std::int64_t> index_;
};
