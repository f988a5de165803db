#pragma once

#include <cstdint>
#include <optional>

#include "app/core/CrManagedObject.h"
#include "platform/base/Time.h"

class FitnessLesson;

// One FitnessLesson placed on a day of a training plan: the day, its position that day and
// how long it runs. The model keeps these for the day plans; nothing fills them yet.
class PlannedFitnessLesson : public CrEntity<PlannedFitnessLesson> {
  public:
    static constexpr const char* kEntityName = "PlannedFitnessLesson";
    using CrEntity::CrEntity;

    static bool clearAllPlanned() { return clearAllObjects(); }

    std::optional<base::Time> day() const { return getDate("day"); }
    void setDay(base::Time v) { put("day", base::Value(v)); }
    std::int64_t index() const { return getInt("index"); }
    void setIndex(std::int64_t v) { put("index", v); }
    std::int64_t duration() const { return getInt("duration"); }
    void setDuration(std::int64_t v) { put("duration", v); }
    FitnessLesson fitnessLesson() const;
    void setFitnessLesson(const FitnessLesson& lesson);
};
