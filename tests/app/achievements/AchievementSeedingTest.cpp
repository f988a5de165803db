/*
 * Checks how the achievement store is filled from the packaged list and what survives when it is
 * filled again. The fixture installs the seeding, creates the model and switches to English; tests
 * then write progress through typed wrappers around stored objects, trigger a language or version
 * change, and read the objects afresh. Kinds 0, 1 and 2 are the days, cycled and timed sections,
 * and items are found by their id within a section. Other tests cover progress division, plural
 * titles, missing text keys and clearing a section.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/achievements/AchivementDOCycled.h"
#include "app/achievements/AchivementDODays.h"
#include "app/achievements/AchivementDOTimed.h"
#include "app/achievements/AchivementInitialization.h"
#include "app/achievements/AchivementSectionCycled.h"
#include "app/core/AppSettings.h"
#include "app/core/Model.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/NotificationCenter.h"

namespace {
// Most tests reach the store through the helpers below, which look objects up by kind and id on
// each call.
class Achievements : public ::testing::Test {
  protected:
    void SetUp() override {
        AchivementInitialization::install();
        Model::instance();
        language("en_US");
    }
    // The setting has to change before the notification is posted, because the relabelling it sets
    // off reads the current language.
    static void language(const char* key) {
        AppSettings::setCurrentLanguage(key);
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    }
    // Looks the item up again on each call, so a test that calls it after a change sees what the
    // store holds then, not the wrapper it wrote to earlier.
    static AchivementDODays firstDays() {
        return AchivementDODays(
            AchivementSection::achivementSectionByType(0).sectionAchievementById(0).object());
    }
    static AchivementDOCycled firstCycled() {
        return AchivementDOCycled(
            AchivementSection::achivementSectionByType(1).sectionAchievementById(0).object());
    }
};
}  // namespace

TEST_F(Achievements, FirstFillMakesOneSectionOfEachKind) {
    auto sections = AchivementSection::allSections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].sectionTitle(), "Days in a row");
    EXPECT_EQ(sections[1].object()->entity().name(), "AchivementSectionCycled");
    auto cycled = AchivementSectionCycled(sections[1].object());
    // A new cycled section starts with the id "a" and time zero, values that the version test
    // replaces to show they are carried over.
    EXPECT_EQ(cycled.trainingLastId(), "a");
    EXPECT_EQ(cycled.trainingLastTime(), base::Time::fromSeconds(0));
    EXPECT_EQ(cycled.achivementsByTrainingId("1").size(), 2u);
    EXPECT_EQ(cycled.cycledAchievementById("4").trainigId(), "variety");
    auto sorted = sections[2].sortedAchivements();
    ASSERT_EQ(sorted.size(), 4u);
    // Items come sorted, so the last of the four is the one with the most hours.
    EXPECT_EQ(sorted[3].achivementTitle(), "25 hours");
    EXPECT_EQ(AchivementDOTimed(sorted[3].object()).totalHours(), 25.0f);
    EXPECT_FALSE(firstCycled().trainingUpdateField());
    EXPECT_EQ(firstCycled().printUDTField(), "");
}

TEST_F(Achievements, LanguageChangeRelabelsAndKeepsProgress) {
    auto days = firstDays();
    days.setComplitedDays(2);
    days.setAchivementIsComplite(true);
    auto cycled = firstCycled();
    cycled.setTrainigCountIsDone(1);
    // The field is printed in binary: 5 is 4 + 1 and reads "101" below. Left unset, it prints as
    // an empty string.
    cycled.setTrainingUpdateField(5);
    const base::Time day = base::Time::fromSeconds(1'768'000'000);
    days.setTrainigLastDay(day);
    // Saves the progress first, so the language change meets it in the store.
    WorkoutDatabase::shared()->saveContext();

    language("fr_FR");
    EXPECT_EQ(AchivementSection::achivementSectionByType(0).sectionTitle(), "Jours d'affilée");
    EXPECT_EQ(firstDays().achivementTitle(), "3 jours d'affilée");
    EXPECT_EQ(firstDays().complitedDays(), 2);
    EXPECT_TRUE(firstDays().achivementIsComplite());
    EXPECT_EQ(firstDays().trainigLastDay(), day);
    EXPECT_EQ(firstCycled().trainigCountIsDone(), 1);
    EXPECT_EQ(firstCycled().printUDTField(), "101");
    // Still three sections: relabelling must not leave a second set beside the first.
    EXPECT_EQ(AchivementSection::allSections().size(), 3u);
}

TEST_F(Achievements, VersionChangeKeepsEarnedProgressAndFollowsTheList) {
    const base::Time day = base::Time::fromSeconds(1'768'000'000);
    auto days = firstDays();
    days.setComplitedDays(2);
    days.setTrainigLastDay(day);
    auto cycled = firstCycled();
    cycled.setTrainigCountIsDone(1);
    cycled.setAchivementIsComplite(true);
    cycled.setTrainingUpdateField(6);
    // The title belongs to the list and must be overwritten, unlike the progress set around it.
    cycled.setAchivementTitle("an old title");
    auto section = AchivementSectionCycled(AchivementSection::achivementSectionByType(1).object());
    section.setTrainingLastId("1");
    section.setTrainingLastTime(day);
    auto timed = AchivementDOTimed(
        AchivementSection::achivementSectionByType(2).sectionAchievementById(1).object());
    timed.setComplitedHours(5.25f);
    timed.setAchivementIsComplite(true);
    // An item the list no longer has, and a listed one the store lost.
    auto stray = AchivementDOCycled::createObject();
    stray.setAchivementID(9);
    stray.setSection(section);
    // Removes the timed item with id 3, the "25 hours" one, which the refill has to bring back.
    CrManagedObject::deleteObject(
        AchivementSection::achivementSectionByType(2).sectionAchievementById(3));
    WorkoutDatabase::shared()->saveContext();

    // Setting the version is enough to start the refill; no notification is posted here. What
    // follows is read through new lookups.
    AppSettings::setAppVersion("1.0");

    EXPECT_EQ(firstDays().complitedDays(), 2);
    EXPECT_EQ(firstDays().trainigLastDay(), day);
    EXPECT_EQ(firstCycled().trainigCountIsDone(), 1);
    EXPECT_TRUE(firstCycled().achivementIsComplite());
    // The 6 set above is 4 + 2, hence "110".
    EXPECT_EQ(firstCycled().printUDTField(), "110");
    EXPECT_EQ(firstCycled().achivementTitle(), "First workout");
    auto migrated = AchivementSectionCycled(AchivementSection::achivementSectionByType(1).object());
    EXPECT_EQ(migrated.trainingLastId(), "1");
    EXPECT_EQ(migrated.trainingLastTime(), day);
    auto timedAfter = AchivementDOTimed(
        AchivementSection::achivementSectionByType(2).sectionAchievementById(1).object());
    EXPECT_FLOAT_EQ(timedAfter.complitedHours(), 5.25f);
    EXPECT_TRUE(timedAfter.achivementIsComplite());
    auto restored = AchivementDOTimed(
        AchivementSection::achivementSectionByType(2).sectionAchievementById(3).object());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored.achivementTitle(), "25 hours");
    // The deleted item returns as a new one, with no hours done.
    EXPECT_FLOAT_EQ(restored.complitedHours(), 0.0f);
    EXPECT_FALSE(migrated.sectionAchievementById(9));
    EXPECT_EQ(AchivementSection::allSections().size(), 3u);
    // One item was added and one deleted before the refill, so the total alone cannot show that
    // both were put right; the checks on ids 3 and 9 do that.
    EXPECT_EQ(AchivementDO::allObjects().size(), 14u);
}

TEST_F(Achievements, ProgressDividesInFloat) {
    auto days = firstDays();
    days.setComplitedDays(3);
    // The first item asks for 3 days, so 3 done gives 3 / 3 = 1.
    EXPECT_FLOAT_EQ(days.achivementProgress(), 1.0f);
    days.setDaysCount(0);
    // With a count of zero, float division gives infinity for 3 / 0 and NaN for 0 / 0 instead of
    // the undefined behaviour of integer division. Callers of the progress have to expect both.
    EXPECT_TRUE(std::isinf(days.achivementProgress()));
    days.setComplitedDays(0);
    EXPECT_TRUE(std::isnan(days.achivementProgress()));
    // An item of no kind shows a sliver.
    EXPECT_FLOAT_EQ(AchivementDO().achivementProgress(), 0.15f);
}

TEST_F(Achievements, CountedTitlesTakeTheLanguagesPluralForm) {
    struct Case {
        const char* language;
        // Position in the sorted timed items: 0 is the 1-hour item and 1 the 5-hour item. Russian
        // uses both, as its noun changes from "час" to "часов".
        int hoursIndex;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"en_US", 0, "1 hour", "You have trained for 1 hour in total."},
        {"en_US", 1, "5 hours", "You have trained for 5 hours in total."},
        {"de_DE", 0, "1 Stunde", "Du hast insgesamt 1 Stunde trainiert."},
        {"fr_FR", 0, "1 heure", "Vous vous êtes entraîné 1 heure au total."},
        {"ru_RU", 0, "1 час", "Вы тренировались в сумме 1 час."},
        {"ru_RU", 1, "5 часов", "Вы тренировались в сумме 5 часов."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.title);
        // The language is switched before the item is fetched, so the titles read are already
        // relabelled.
        language(c.language);
        auto item = AchivementSection::achivementSectionByType(2).sortedAchivements().at(
            std::size_t(c.hoursIndex));
        EXPECT_EQ(item.achivementTitle(), c.title);
        EXPECT_EQ(item.achivementCompleteText(), c.text);
    }
    // Titles without a count keep their one text, capitalised like the others.
    language("en_US");
    EXPECT_EQ(
        AchivementSection::achivementSectionByType(1).sortedAchivements().at(3).achivementTitle(),
        "Light workout ×2");
}

// A key the strings table lacks stands for itself, for plain and counted texts alike.
TEST_F(Achievements, TextKeysTheTableLacksShowTheKey) {
    // The index of 0 becomes the item's id, which lets the helper for the first days item find it
    // after the reset.
    auto item = base::Value::dictionary({{"index", 0},
                                         {"title", "ach_no_such_title"},
                                         {"completeText", "ach_no_such_text"},
                                         {"daysCount", 3}});
    auto params = base::Value::dictionary({{"sectionId", 0},
                                           {"sectionTitle", "ach_no_such_section"},
                                           {"sectionAchivements", base::Array{item}}});
    // Replaces the kind 0 section with the one described here, bypassing the packaged list.
    AchivementInitialization::resetDataInSectionWithId(0, params);
    auto section = AchivementSection::achivementSectionByType(0);
    EXPECT_EQ(section.sectionTitle(), "ach_no_such_section");
    EXPECT_EQ(firstDays().achivementTitle(), "ach_no_such_title");
    EXPECT_EQ(firstDays().achivementCompleteText(), "ach_no_such_text");
}

// Clearing a kind deletes its section and items and leaves saving to the caller.
TEST_F(Achievements, ClearingASectionDeletesItAndItsItemsUnsaved) {
    const auto before = AchivementDO::allObjects().size();
    const auto cycledItems = AchivementSection::achivementSectionByType(1).achivements().size();
    // With no items to delete, the count comparison below would pass without showing anything.
    ASSERT_GT(cycledItems, 0u);
    AchivementInitialization::clearDataInSectionWithId(1);
    EXPECT_FALSE(AchivementSection::achivementSectionByType(1));
    EXPECT_TRUE(AchivementSection::achivementSectionByType(0));
    EXPECT_TRUE(AchivementSection::achivementSectionByType(2));
    EXPECT_EQ(AchivementDO::allObjects().size(), before - cycledItems);
    // Resetting the context drops unsaved changes. The section and its items come back, which
    // shows that clearing did not save and that the seeding had been saved before.
    WorkoutDatabase::shared()->managedObjectContext()->reset();
    EXPECT_EQ(AchivementSection::achivementSectionByType(1).achivements().size(), cycledItems);
}
