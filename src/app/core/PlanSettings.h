#pragma once

#include <cstdint>
#include <optional>

#include "app/core/CrManagedObject.h"
#include "platform/base/Time.h"

// The user's training-plan settings: the plan's date range, the pause between exercises and the
// body figures the plan is made for. Declared in the model; nothing fills it yet.
class PlanSettings : public CrEntity<PlanSettings> {
  public:
    static constexpr const char* kEntityName = "PlanSettings";
    using CrEntity::CrEntity;

    std::optional<base::Time> minDate() const { return getDate("minDate"); }
    void setMinDate(base::Time v) { put("minDate", base::Value(v)); }
    std::optional<base::Time> maxDate() const { return getDate("maxDate"); }
    void setMaxDate(base::Time v) { put("maxDate", base::Value(v)); }
    std::int64_t pauseTime() const { return getInt("pauseTime"); }
    void setPauseTime(std::int64_t v) { put("pauseTime", v); }
    std::int64_t age() const { return getInt("age"); }
    void setAge(std::int64_t v) { put("age", v); }
    double height() const { return getDouble("height"); }
    void setHeight(double v) { put("height", v); }
    double weight() const { return getDouble("weight"); }
    void setWeight(double v) { put("weight", v); }
    std::int64_t prefZone() const { return getInt("prefZone"); }
    void setPrefZone(std::int64_t v) { put("prefZone", v); }
    std::int64_t prefFigure() const { return getInt("prefFigure"); }
    void setPrefFigure(std::int64_t v) { put("prefFigure", v); }
};
