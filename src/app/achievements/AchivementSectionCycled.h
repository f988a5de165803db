#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/achievements/AchivementSection.h"
#include "platform/base/Time.h"

class AchivementDOCycled;

// The chain section: when and which workout was finished last ("a": none yet).
class AchivementSectionCycled : public CrEntity<AchivementSectionCycled, AchivementSection> {
  public:
    static constexpr const char* kEntityName = "AchivementSectionCycled";
    using CrEntity::CrEntity;

    std::optional<base::Time> trainingLastTime() const { return getDate("trainingLastTime"); }
    void setTrainingLastTime(base::Time t) { put("trainingLastTime", base::Value(t)); }
    std::string trainingLastId() const { return getString("trainingLastId"); }
    void setTrainingLastId(const std::string& v) { put("trainingLastId", v); }

    // Open items counting the workout key.
    std::vector<AchivementDOCycled> achivementsByTrainingId(const std::string& key) const;
    // The item with that achivementID (text holding a number), reached or not.
    AchivementDOCycled cycledAchievementById(const std::string& id) const;
    // Open items whose key contains the text, ignoring case.
    std::vector<AchivementDOCycled> achivementsByTrainingContainsId(const std::string& text) const;
};
