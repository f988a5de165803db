#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/achievements/AchivementDO.h"
#include "app/achievements/AchivementSection.h"

// The achievements' shared object. Holds the grouping queries the achievements list reads;
// the rules that advance the items on a finished workout come with the achievement screens.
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
};
