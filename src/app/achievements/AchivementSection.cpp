/*
 * Loads sections from the object store and answers questions about the items related to one
 * section. The item queries start from achivements() and filter, count, sort or search the list it
 * returns, so they keep no results here.
 */
#include "app/achievements/AchivementSection.h"

#include <algorithm>

#include "app/achievements/AchivementDO.h"
#include "platform/store/Context.h"

std::vector<AchivementSection> AchivementSection::allSections() {
    auto c = context();
    // Without a context the list comes back empty, just as after the failed fetch below, so a
    // caller can't tell either case from an empty store.
    if (!c) return {};
    auto result = c->fetch(store::FetchRequest(kEntityName).sortedBy("sectionID"));
    return result ? wrap<AchivementSection>(result.value()) : std::vector<AchivementSection>();
}

AchivementSection AchivementSection::achivementSectionByType(int type) {
    return AchivementSection(
        lastFromTemplate("section_by_type", {{"sectionID", base::Value(type)}}, kEntityName));
}

std::vector<AchivementDO> AchivementSection::achivements() const {
    return getRelatedSet<AchivementDO>("achivements");
}
void AchivementSection::addAchivementsObject(const AchivementDO& item) {
    addRelated("achivements", item);
}

std::vector<AchivementDO> AchivementSection::achivementsNotComplited() const {
    std::vector<AchivementDO> out;
    for (auto& item : achivements())
        if (!item.achivementIsComplite()) out.push_back(item);
    return out;
}

std::size_t AchivementSection::numberOfComplitedAchivements() const {
    auto items = achivements();
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(),
                      [](const AchivementDO& i) { return i.achivementIsComplite(); }));
}

std::vector<AchivementDO> AchivementSection::sortedAchivements() const {
    auto items = achivements();
    // The sort is stable, so items that share an achivementID keep the order the related set gave
    // them.
    std::stable_sort(items.begin(), items.end(), [](const AchivementDO& a, const AchivementDO& b) {
        return a.achivementID() < b.achivementID();
    });
    return items;
}

AchivementDO AchivementSection::sectionAchievementById(std::int64_t achivementId) const {
    for (auto& item : achivements())
        if (item.achivementID() == achivementId) return item;
    // No match gives an empty item rather than an error.
    return AchivementDO();
}
