#pragma once

#include <cstdint>
#include <memory>

#include "app/core/FitnessLesson.h"

// An exercise with a duration in seconds; a value shape of the builder screens.
class FitnessTimedLesson {
  public:
    FitnessTimedLesson(FitnessLesson lesson, std::uint64_t duration)
        : lesson_(std::move(lesson)), duration_(duration) {}

    const FitnessLesson& lesson() const { return lesson_; }
    std::uint64_t duration() const { return duration_; }

  private:
    FitnessLesson lesson_;
    std::uint64_t duration_;
};
