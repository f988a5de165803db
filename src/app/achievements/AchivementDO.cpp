/*
 * Implements the item's members that need the full AchivementSection type, and works out an item's
 * progress from its entity kind.
 */
#include "app/achievements/AchivementDO.h"

#include "app/achievements/AchivementSection.h"

AchivementSection AchivementDO::section() const {
    return getRelated<AchivementSection>("section");
}
void AchivementDO::setSection(const AchivementSection& section) {
    putRelated("section", section);
}
int AchivementDO::achivementSectionType() const {
    return section().sectionType();
}

float AchivementDO::achivementProgress() const {
    const auto& o = object();
    if (!o) return 0.15f;
    // Attributes are read by name because this base handle lacks the kinds' getters, so the
    // strings must match those in the kind headers; 3 done of 12 gives 0.25.
    auto ratio = [this](const char* done, const char* target) {
        return static_cast<float>(getDouble(done)) / static_cast<float>(getDouble(target));
    };
    if (o->isKindOf("AchivementDODays")) return ratio("complitedDays", "daysCount");
    if (o->isKindOf("AchivementDOCycled")) return ratio("trainigCountIsDone", "traningCount");
    if (o->isKindOf("AchivementDOTimed")) return ratio("complitedHours", "totalHours");
    return 0.15f;
}
