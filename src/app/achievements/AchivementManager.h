#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/achievements/AchivementDO.h"
#include "app/achievements/AchivementSection.h"

class RealtimeLessonsGroup;

// The achievements' shared object. Holds the grouping queries the achievements list reads and
// the check run after a finished workout.
class AchivementManager {
  public:
    using SectionsByIndex = std::map<std::int64_t, AchivementSection>;
    using AchivementsByIndex = std::map<std::int64_t, std::vector<AchivementDO>>;

    // Made on first use, kept until the process ends.
    static std::shared_ptr<AchivementManager> instance();

    // sectionID -> section, over every stored section (a later duplicate of a kind wins).
    SectionsByIndex sectionsByIndex() const;
    // For each entry: the section's sectionID -> its items sorted by achivementID.
    AchivementsByIndex achivementsByIndexWithSections(const SectionsByIndex& sections) const;

    // The check after a finished workout. For now it saves the workout database and completes
    // nothing, so "AchivementChecked" is not posted; the rules that advance the items come later.
    void trainingEnd(const RealtimeLessonsGroup& workout);
};
