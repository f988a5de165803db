/*
 * Typed handle over a stored achievement item: its accessors read and write named attributes of
 * the managed object, so the key strings have to match the stored model. The kinds for days,
 * cycles and hours derive from it and add their own targets and counts.
 */
#pragma once

#include <cstdint>
#include <string>

#include "app/core/CrManagedObject.h"

// Declared only, as it is used in signatures alone; code that calls section() has to include
// AchivementSection.h.
class AchivementSection;

// One achievement item of a section.
class AchivementDO : public CrEntity<AchivementDO> {
  public:
    static constexpr const char* kEntityName = "AchivementDO";
    using CrEntity::CrEntity;

    std::int64_t achivementID() const { return getInt("achivementID"); }
    void setAchivementID(std::int64_t v) { put("achivementID", v); }
    std::string achivementTitle() const { return getString("achivementTitle"); }
    void setAchivementTitle(const std::string& v) { put("achivementTitle", v); }
    bool achivementIsComplite() const { return getBool("achivementIsComplite"); }
    void setAchivementIsComplite(bool v) { put("achivementIsComplite", v); }
    std::string achivementCompleteText() const { return getString("achivementCompleteText"); }
    void setAchivementCompleteText(const std::string& v) { put("achivementCompleteText", v); }
    AchivementSection section() const;
    void setSection(const AchivementSection& section);

    int achivementSectionType() const;
    // 0.15 for a plain item; the kinds divide progress by target (float arithmetic).
    float achivementProgress() const;
};
