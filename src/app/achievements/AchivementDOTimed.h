/*
 * A timed item: a target in hours and the hours done so far.
 */
#pragma once

#include "app/achievements/AchivementDO.h"

class AchivementDOTimed : public CrEntity<AchivementDOTimed, AchivementDO> {
  public:
    static constexpr const char* kEntityName = "AchivementDOTimed";
    using CrEntity::CrEntity;

    /* Stored as a double but handled as a float, the precision in which progress is added up and
       compared. */
    float totalHours() const { return static_cast<float>(getDouble("totalHours")); }
    void setTotalHours(float v) { put("totalHours", static_cast<double>(v)); }
    float complitedHours() const { return static_cast<float>(getDouble("complitedHours")); }
    void setComplitedHours(float v) { put("complitedHours", static_cast<double>(v)); }
};
