/*
 * Searches the items of the cycled section by workout key or by number. The searches run over
 * cycledItems(), and the two by workout key leave out items already reached.
 */
#include "app/achievements/AchivementSectionCycled.h"

#include "app/achievements/AchivementDOCycled.h"
#include "platform/base/Text.h"

namespace {
// Wraps the object behind each item again as the cycled type, because achivements() returns the
// base type, which the searches below can't use for trainigId().
std::vector<AchivementDOCycled> cycledItems(const AchivementSectionCycled& section) {
    std::vector<AchivementDOCycled> out;
    for (const auto& item : section.achivements()) out.emplace_back(item.object());
    return out;
}
}  // namespace

std::vector<AchivementDOCycled> AchivementSectionCycled::achivementsByTrainingId(
    const std::string& key) const {
    std::vector<AchivementDOCycled> out;
    for (auto& item : cycledItems(*this))
        if (item.trainigId() == key && !item.achivementIsComplite()) out.push_back(item);
    return out;
}

AchivementDOCycled AchivementSectionCycled::cycledAchievementById(const std::string& id) const {
    // Converted once before the loop, so the IDs compare as numbers: "12" finds the item numbered
    // 12.
    auto wanted = base::text::intValue(id);
    for (auto& item : cycledItems(*this))
        if (item.achivementID() == wanted) return item;
    return AchivementDOCycled();
}

std::vector<AchivementDOCycled> AchivementSectionCycled::achivementsByTrainingContainsId(
    const std::string& text) const {
    std::vector<AchivementDOCycled> out;
    for (auto& item : cycledItems(*this))
        if (base::text::contains(item.trainigId(), text, true) && !item.achivementIsComplite())
            out.push_back(item);
    return out;
}
