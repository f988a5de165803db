#include "app/achievements/AchivementManager.h"

#include "app/core/WorkoutDatabase.h"
#include "platform/base/SharedSlot.h"

std::shared_ptr<AchivementManager> AchivementManager::instance() {
    static base::SharedSlot<AchivementManager> slot;
    return slot.get();
}

AchivementManager::SectionsByIndex AchivementManager::sectionsByIndex() const {
    SectionsByIndex byIndex;
    for (auto& section : AchivementSection::allSections())
        byIndex.insert_or_assign(section.sectionID(), section);
    return byIndex;
}

AchivementManager::AchivementsByIndex AchivementManager::achivementsByIndexWithSections(
    const SectionsByIndex& sections) const {
    AchivementsByIndex byIndex;
    // Keyed by the section's own sectionID, not by the key it was filed under.
    for (const auto& [key, section] : sections) {
        if (!section) continue;
        byIndex.insert_or_assign(section.sectionID(), section.sortedAchivements());
    }
    return byIndex;
}

void AchivementManager::trainingEnd(const RealtimeLessonsGroup& /*workout*/) {
    WorkoutDatabase::shared()->saveContext();
}
