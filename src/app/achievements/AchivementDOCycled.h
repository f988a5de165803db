#pragma once

#include <optional>
#include <string>

#include "app/achievements/AchivementDO.h"

class AchivementDOCycled : public CrEntity<AchivementDOCycled, AchivementDO> {
  public:
    static constexpr const char* kEntityName = "AchivementDOCycled";
    using CrEntity::CrEntity;

    std::string trainigId() const { return getString("trainigId"); }
    void setTrainigId(const std::string& v) { put("trainigId", v); }
    std::int64_t traningCount() const { return getInt("traningCount"); }
    void setTraningCount(std::int64_t v) { put("traningCount", v); }
    std::int64_t trainigCountIsDone() const { return getInt("trainigCountIsDone"); }
    void setTrainigCountIsDone(std::int64_t v) { put("trainigCountIsDone", v); }
    // Absent (reads 0) until the first finished workout.
    std::optional<std::int32_t> trainingUpdateField() const;
    void setTrainingUpdateField(std::optional<std::int32_t> v);
    // Binary digits of the bit set, most significant first; "" for 0 or a negative value.
    std::string printUDTField() const;
};
