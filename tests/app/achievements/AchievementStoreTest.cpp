/*
 * Checks the queries over the stored achievement sections and items: grouping by kind, lookup by
 * id or training text, open against reached items, timed progress and the binary print of a bit
 * field. The fixture installs the packaged list before a test runs, so the expected ids and counts
 * are those of that list. Its helpers take a generic stored object and wrap it as the cycled type,
 * which gives access to that kind's own methods. Wrappers made separately still reach the same
 * stored object, so a change made through one shows in the queries of another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "app/achievements/AchivementDOCycled.h"
#include "app/achievements/AchivementDOTimed.h"
#include "app/achievements/AchivementInitialization.h"
#include "app/achievements/AchivementManager.h"
#include "app/achievements/AchivementSectionCycled.h"
#include "app/core/AppSettings.h"
#include "app/core/Model.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/NotificationCenter.h"

namespace {

// Keeps the order it is given, so a comparison also checks how the items are sorted.
std::vector<std::int64_t> idsOf(const std::vector<AchivementDO>& items) {
    std::vector<std::int64_t> ids;
    for (const auto& item : items) ids.push_back(item.achivementID());
    return ids;
}

// Sorts the ids first, for queries where the order of the result is not under test.
template <class T>
std::vector<std::int64_t> sortedIds(const std::vector<T>& items) {
    std::vector<std::int64_t> ids;
    for (const auto& item : items) ids.push_back(item.achivementID());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A store filled from the packaged achievement list.
class AchievementStore : public ::testing::Test {
  protected:
    void SetUp() override {
        AchivementInitialization::install();
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        // Posted after the language is set, so that an observer that reads the setting finds
        // en_US.
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    }
    static AchivementSectionCycled cycled() {
        return AchivementSectionCycled(AchivementSection::achivementSectionByType(1).object());
    }
    static AchivementDOCycled cycledItem(std::int64_t id) {
        return AchivementDOCycled(cycled().sectionAchievementById(id).object());
    }
};

}  // namespace

TEST_F(AchievementStore, ManagerGroupsSectionsAndSortedItemsByKind) {
    auto manager = AchivementManager::instance();
    EXPECT_EQ(manager, AchivementManager::instance());

    auto sections = manager->sectionsByIndex();
    ASSERT_EQ(sections.size(), 3u);
    // The map key has to be the section's own id, which later lookups such as at(1) rely on.
    for (const auto& [kind, section] : sections) EXPECT_EQ(section.sectionID(), kind);
    EXPECT_EQ(sections.at(1).object()->entity().name(), "AchivementSectionCycled");

    auto items = manager->achivementsByIndexWithSections(sections);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(idsOf(items.at(0)), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(idsOf(items.at(1)), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(idsOf(items.at(2)), (std::vector<std::int64_t>{0, 1, 2, 3}));
}

// Key 7 holds the section of kind 2 and key 8 an empty one. The result has a single group, under
// 2: the given keys are ignored and the empty section is skipped.
TEST_F(AchievementStore, ItemsAreKeyedByTheSectionsOwnKindNotTheGivenKey) {
    AchivementManager::SectionsByIndex misfiled{{7, AchivementSection::achivementSectionByType(2)},
                                                {8, AchivementSection()}};
    auto items = AchivementManager::instance()->achivementsByIndexWithSections(misfiled);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.count(2), 1u);
}

// With nothing stored, a lookup by kind gives a section that tests false, and grouping no sections
// gives no groups.
TEST_F(AchievementStore, EmptyStoreGivesEmptyGroups) {
    WorkoutDatabase::shared()->clearAllData();
    auto manager = AchivementManager::instance();
    EXPECT_TRUE(manager->sectionsByIndex().empty());
    EXPECT_TRUE(manager->achivementsByIndexWithSections(manager->sectionsByIndex()).empty());
    EXPECT_FALSE(AchivementSection::achivementSectionByType(0));
}

TEST_F(AchievementStore, OpenAndReachedItemQueries) {
    auto section = cycled();
    auto chain = cycledItem(1);
    chain.setAchivementIsComplite(true);
    auto variety = cycledItem(4);
    variety.setAchivementIsComplite(true);

    // Reached items leave the open queries but are still found by id.
    EXPECT_EQ(sortedIds(section.achivementsByTrainingId("1")), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(section.cycledAchievementById("4").achivementID(), 4);
    EXPECT_TRUE(section.cycledAchievementById("4").achivementIsComplite());
    // An unknown id gives an empty wrapper from both lookups, the cycled one by text and the
    // general one by number.
    EXPECT_FALSE(section.cycledAchievementById("9"));
    EXPECT_FALSE(section.sectionAchievementById(9));
    EXPECT_EQ(sortedIds(section.achivementsByTrainingContainsId("VARI")),
              (std::vector<std::int64_t>{5}));
    // Items 1 and 4 of the six are reached, which leaves 0, 2, 3 and 5 open and a reached count of
    // 2.
    EXPECT_EQ(sortedIds(section.achivementsNotComplited()),
              (std::vector<std::int64_t>{0, 2, 3, 5}));
    EXPECT_EQ(section.numberOfComplitedAchivements(), 2u);

    for (auto& item : section.achivements()) item.setAchivementIsComplite(true);
    EXPECT_TRUE(section.achivementsNotComplited().empty());
    EXPECT_EQ(section.numberOfComplitedAchivements(), 6u);
    EXPECT_EQ(chain.achivementSectionType(), 1);
}

TEST_F(AchievementStore, TimedProgressCanPassOneAndBitSetPrintsInBinary) {
    auto timed = AchivementDOTimed(
        AchivementSection::achivementSectionByType(2).sectionAchievementById(0).object());
    // 0.11666667 of an hour is 7 minutes over the target. The progress is not cut off at 1 here;
    // the list does that when it fills the bar.
    timed.setComplitedHours(timed.totalHours() + 0.11666667f);
    EXPECT_GT(timed.achivementProgress(), 1.0f);

    struct Case {
        std::optional<std::int32_t> field;
        const char* printed;
    };
    // No value, zero and a negative number print as empty text. 5 is 4 + 1 and gives "101";
    // 0x40000000 is bit 30, so a 1 followed by 30 zeros.
    for (const auto& c : {Case{std::nullopt, ""}, Case{0, ""}, Case{5, "101"}, Case{1, "1"},
                          Case{-1, ""}, Case{0x40000000, "1000000000000000000000000000000"}}) {
        auto item = cycledItem(4);
        item.setTrainingUpdateField(c.field);
        EXPECT_EQ(item.printUDTField(), c.printed);
    }
}
