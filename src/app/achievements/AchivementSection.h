#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/CrManagedObject.h"

class AchivementDO;

// One kind of achievement (sectionID 0 days, 1 cycled, 2 timed) with its items.
class AchivementSection : public CrEntity<AchivementSection> {
  public:
    static constexpr const char* kEntityName = "AchivementSection";
    using CrEntity::CrEntity;

    // Every section of every kind, by sectionID.
    static std::vector<AchivementSection> allSections();
    // The last section of the template "section_by_type"; empty when none.
    static AchivementSection achivementSectionByType(int type);

    std::int64_t sectionID() const { return getInt("sectionID"); }
    void setSectionID(std::int64_t v) { put("sectionID", v); }
    std::string sectionTitle() const { return getString("sectionTitle"); }
    void setSectionTitle(const std::string& v) { put("sectionTitle", v); }
    std::vector<AchivementDO> achivements() const;
    void addAchivementsObject(const AchivementDO& item);

    int sectionType() const { return static_cast<int>(sectionID()); }
    std::vector<AchivementDO> achivementsNotComplited() const;
    std::size_t numberOfComplitedAchivements() const;
    std::vector<AchivementDO> sortedAchivements() const;
    AchivementDO sectionAchievementById(std::int64_t achivementId) const;
};
