/*
 * A days item: a target number of days, the days done in the current series and the last training
 * date, from which the series is continued or restarted.
 */
#pragma once

#include <optional>

#include "app/achievements/AchivementDO.h"
#include "platform/base/Time.h"

class AchivementDODays : public CrEntity<AchivementDODays, AchivementDO> {
  public:
    static constexpr const char* kEntityName = "AchivementDODays";
    using CrEntity::CrEntity;

    std::int64_t daysCount() const { return getInt("daysCount"); }
    void setDaysCount(std::int64_t v) { put("daysCount", v); }
    std::int64_t complitedDays() const { return getInt("complitedDays"); }
    void setComplitedDays(std::int64_t v) { put("complitedDays", v); }
    /* New items hold second 0 here; AchivementManager treats that and an absent date alike as
       never. */
    std::optional<base::Time> trainigLastDay() const { return getDate("trainigLastDay"); }
    void setTrainigLastDay(base::Time t) { put("trainigLastDay", base::Value(t)); }
};
