/*
 * Checks the workout database from the outside: planned lessons and their links, the user's own
 * workouts read from a plist, the export writer, the reading of spreadsheet cells and the lookup
 * of workouts by id. Most cases start from fillSmallDatabase(), which loads a small set of records
 * through the same JSON importers the app code offers. Own workouts are written to a file by
 * writeOwnList() and read back with addFromPlist(), and slotsOf() turns a workout's slots into one
 * line to compare. Records live in the shared WorkoutDatabase, so what one step adds is there for
 * the next.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/CRFileUtils.h"
#include "app/core/FitnessInitializer.h"
#include "app/core/FitnessLesson.h"
#include "app/core/OwnRealtimeInitializer.h"
#include "app/core/PlanSettings.h"
#include "app/core/PlannedFitnessLesson.h"
#include "app/core/PlannedTableLesson.h"
#include "app/core/RealTimeInicializer.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonInfo.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/RealtimeTableLesson.h"
#include "app/core/TableLesson.h"
#include "app/core/TableLessonInitializer.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Plist.h"
#include "platform/store/Context.h"

namespace {

using base::Value;

// Wraps rows of cells in the nested spreadsheet JSON that the importers read: each cell becomes
// {"Data":{"#text":"..."}}. Numbers are passed as strings too, and toJson() quotes and escapes the
// text, so a cell may hold quotes or accents.
std::string sheet(const std::vector<std::vector<std::string>>& rows) {
    std::string out = R"({"Workbook":{"Worksheet":{"Table":{"Row":[)";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out += r ? R"(,{"Cell":[)" : R"({"Cell":[)";
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            out += (c ? "," : "") + std::string(R"({"Data":{"#text":)") +
                   base::toJson(Value(rows[r][c])) + "}}";
        out += "]}";
    }
    return out + "]}}}}";
}

// Two exercises, one table and one packaged workout.
void fillSmallDatabase() {
    // The workout added last names exercises "1;2" and table "n1", which the two calls before it
    // have put in place. Read back, that workout has group id 1 and the slots "0:1/30 1:2/45 T0:n1
    // ".
    FitnessInitializer::addFromJSON(sheet({{"1", "Jumping jacks", "30", "1", "1", "1", "1", "Jump"},
                                           {"2", "Wall sit", "45", "2", "2", "2", "2", "Sit"}}));
    TableLessonInitializer::addFromJSON(sheet({{"n1", "Jacks", "1", "30"}}));
    RealTimeInicializer::addFromJSON(sheet({{"0", "1", "classic", "t", "d", "1;2", "n1"}}));
    WorkoutDatabase::shared()->saveContext();
}

// Replaces the whole file at each call. If the value cannot be turned into a plist, the
// expectation fails and an empty file is written, so a test never goes on with the previous list.
std::string writeOwnList(const Value& list) {
    auto xml = base::toXmlPlist(list);
    EXPECT_TRUE(xml.ok());
    auto path = CRFileUtils::applicationHiddenDocumentsPath(OwnRealtimeInitializer::kFileName);
    std::ofstream(path, std::ios::binary) << (xml ? xml.value() : std::string());
    return path;
}

// The category is fixed at 3, which is why the tests ask for lessonsOwn(3). The id also goes into
// the title and the image id: 50 gives "Mine 50" and "own50".
Value ownWorkout(std::int64_t groupId, Value lessons, Value tables) {
    return Value::dictionary({{"groupId", groupId},
                              {"category", 3},
                              {"title", "Mine " + std::to_string(groupId)},
                              {"descriptionText", "My own"},
                              {"previewImageId", "own" + std::to_string(groupId)},
                              {"time", "5"},
                              {"lessons", std::move(lessons)},
                              {"tables", std::move(tables)}});
}

// Writes each exercise slot as "index:id/duration " and each table slot as "Tindex:id ", with a
// space after each one, the last included. A slot without a record has an empty id and a missing
// duration prints as "-", so "2:/-" is a slot whose exercise is unknown.
std::string slotsOf(const RealtimeLessonsGroup& group) {
    std::string out;
    for (const auto& slot : group.sortedRealtimeItems()) {
        auto duration = slot.duration();
        out += std::to_string(slot.index()) + ":" + slot.realtimeLesson().id() + "/" +
               (duration ? std::to_string(*duration) : "-") + " ";
    }
    for (const auto& slot : group.sortedTableLessons())
        out += "T" + std::to_string(slot.lessonIndex()) + ":" + slot.tableLesson().lessonId() + " ";
    return out;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(DayPlans, PlannedLessonsLinkBothWaysAndPlanSettingsKeepTheirValues) {
    fillSmallDatabase();
    auto exercise = FitnessLesson::fitnessLessonById("1");
    auto table = TableLesson::tableLessonById("n1");
    ASSERT_TRUE(exercise && table);

    auto plannedExercise = PlannedFitnessLesson::createObject();
    plannedExercise.setDay(base::Time::fromSeconds(86400 * 3));
    plannedExercise.setIndex(2);
    plannedExercise.setDuration(40);
    // The link is set from the planned lesson's side only; the checks below read it from the
    // exercise's side, so the database has to keep both ends in step.
    plannedExercise.setFitnessLesson(exercise);
    auto plannedTable = PlannedTableLesson::createObject();
    plannedTable.setTableLesson(table);
    auto settings = PlanSettings::createObject();
    settings.setMinDate(base::Time::fromSeconds(100));
    settings.setWeight(72.5);
    settings.setPrefZone(2);
    WorkoutDatabase::shared()->saveContext();

    ASSERT_EQ(exercise.plannedFitnessLesson().size(), 1u);
    EXPECT_EQ(exercise.plannedFitnessLesson()[0].duration(), 40);
    EXPECT_EQ(exercise.plannedFitnessLesson()[0].day(), base::Time::fromSeconds(86400 * 3));
    EXPECT_EQ(table.plannedTableLesson().size(), 1u);
    EXPECT_EQ(plannedTable.tableLesson().lessonId(), "n1");
    auto stored = PlanSettings::allObjects();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].minDate(), base::Time::fromSeconds(100));
    // A date that was never set stays absent instead of turning into a default date.
    EXPECT_FALSE(stored[0].maxDate());
    EXPECT_DOUBLE_EQ(stored[0].weight(), 72.5);
    EXPECT_EQ(stored[0].prefZone(), 2);
    // Exercise 2 was never planned, so a link must not show up on a neighbour of the linked
    // record.
    EXPECT_TRUE(FitnessLesson::fitnessLessonById("2").plannedFitnessLesson().empty());
}

TEST(OwnWorkouts, ListMakesOwnWorkoutsAndASecondReadReplacesThem) {
    fillSmallDatabase();
    // Mixes good and bad entries: an exercise without a duration, one with its own, ids "99" and
    // "n99" that match no record, and a string where a workout should be. The read still succeeds
    // and drops only the string.
    writeOwnList(
        Value::array({ownWorkout(50,
                                 Value::array({Value::dictionary({{"id", "2"}}),
                                               Value::dictionary({{"id", "1"}, {"duration", 20}}),
                                               Value::dictionary({{"id", "99"}})}),
                                 Value::array({"n1", "n99"})),
                      "not a workout"}));
    EXPECT_TRUE(OwnRealtimeInitializer::addFromPlist());

    auto own = RealtimeLessonsGroup::lessonsOwn(3);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_TRUE(own[0].bIsOwn());
    EXPECT_FALSE(own[0].bIsInCollection());
    EXPECT_EQ(own[0].title(), "Mine 50");
    // Missing duration: the exercise's own; unknown ids keep their place without a record.
    EXPECT_EQ(slotsOf(own[0]), "0:2/45 1:1/20 2:/- T0:n1 T1: ");
    EXPECT_EQ(own[0].iconPreviewPath(), CRFileUtils::documentPath("BTr-own50.jpg"));

    // Both new workouts are empty, so any slots found after this read belong to the packaged
    // workout or were left behind.
    writeOwnList(Value::array({ownWorkout(51, Value::array(), Value::array()),
                               ownWorkout(52, Value::array(), Value::array())}));
    EXPECT_TRUE(OwnRealtimeInitializer::addFromPlist());
    own = RealtimeLessonsGroup::lessonsOwn(3);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].groupId(), 51);
    // The old workout's slots went with it; the packaged workout is untouched.
    EXPECT_EQ(RealtimeLessonInfo::allObjects().size(), 2u);
    // Before the second read there were 5 exercise slots and 3 table slots: 2 and 1 of the
    // packaged workout, 3 and 2 of workout 50. Only the packaged ones may remain.
    EXPECT_EQ(RealtimeTableLesson::allObjects().size(), 1u);
    EXPECT_EQ(slotsOf(RealtimeLessonsGroup::lessonsGroupByGroupId(1)), "0:1/30 1:2/45 T0:n1 ");
}

TEST(OwnWorkouts, MissingOrMalformedListChangesNothing) {
    fillSmallDatabase();
    EXPECT_FALSE(OwnRealtimeInitializer::addFromPlist());  // no file yet
    // A good list goes in first, so that the failing reads below have something to lose.
    writeOwnList(Value::array({ownWorkout(50, Value::array(), Value::array())}));
    ASSERT_TRUE(OwnRealtimeInitializer::addFromPlist());

    // An empty file, text that is no plist at all, and a plist with a key but no value.
    const std::string bad[] = {"", "not a plist", "<plist><dict><key>a</key></dict></plist>"};
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        std::ofstream(
            CRFileUtils::applicationHiddenDocumentsPath(OwnRealtimeInitializer::kFileName),
            std::ios::binary)
            << text;
        EXPECT_FALSE(OwnRealtimeInitializer::addFromPlist());
        // The stored workouts may be dropped only once the new list has been read and accepted;
        // clearing them first would leave none here.
        EXPECT_EQ(RealtimeLessonsGroup::lessonsOwn(3).size(), 1u);
    }
    // A dictionary instead of the list of workouts.
    writeOwnList(ownWorkout(60, Value::array(), Value::array()));
    // This file is a valid plist of the wrong shape, so parsing alone is not enough. Workout 50
    // has to survive and 60 must not appear.
    EXPECT_FALSE(OwnRealtimeInitializer::addFromPlist());
    EXPECT_EQ(RealtimeLessonsGroup::lessonsOwn(3)[0].groupId(), 50);
}

TEST(ExerciseWriter, AppendsInsideDocumentsAndRefusesOtherPaths) {
    EXPECT_TRUE(FitnessInitializer::writeToFile("export.txt", "1;"));
    EXPECT_TRUE(FitnessInitializer::writeToFile("export.txt", "2;"));
    // The second call adds to the end, so both pieces are there in the order written.
    EXPECT_EQ(readFile(CRFileUtils::documentPath("export.txt")), "1;2;");

    // Only a plain file name is accepted. "sub/file.txt" would stay inside the documents folder
    // but is refused as well, as are the empty name and the two dot names, which do not name a
    // file.
    for (const char* name : {"", ".", "..", "../escape.txt", "sub/file.txt", "/tmp/abs.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FitnessInitializer::writeToFile(name, "x"));
    }
    // A false result alone would not show that nothing was written, so the place outside the
    // documents folder is looked at too.
    EXPECT_FALSE(base::files::exists(base::files::join(base::files::home(), "escape.txt")));
}

TEST(SpreadsheetCells, DataForCellReadsTextAtTheIndex) {
    auto cells = base::parseJson(
        R"([{"Data":{"#text":"7"}}, {"Data":{}}, {}, {"Data":{"#text":3}}, "bare", {"Data":{"#text":""}}])");
    ASSERT_TRUE(cells.ok());
    struct Case {
        std::size_t index;
        std::optional<std::string> text;
    };
    // Only a string under "#text" counts. Index 1 has no text, 2 has no "Data", 3 holds a number,
    // 4 is not an object and 6 lies past the six cells. Index 5 differs from those: an empty
    // string is a text and must not be taken for a missing one.
    for (const auto& c :
         {Case{0, "7"}, Case{1, std::nullopt}, Case{2, std::nullopt}, Case{3, std::nullopt},
          Case{4, std::nullopt}, Case{5, ""}, Case{6, std::nullopt}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(RealTimeInicializer::getDataForCell(c.index, cells.value()), c.text);
    }
    EXPECT_EQ(RealTimeInicializer::getDataForCell(0, Value("not cells")), std::nullopt);
}

TEST(WorkoutLookup, ByGroupIdFindsSavedAndUnsavedGroupsAndNothingElse) {
    for (int id = 1; id <= 50; ++id) {
        auto group = RealtimeLessonsGroup::createObject();
        group.setGroupId(id);
        group.setTitle("saved " + std::to_string(id));
    }
    WorkoutDatabase::shared()->saveContext();
    // Created after the save and left unsaved, so the lookup has to see pending records as well as
    // stored ones.
    auto fresh = RealtimeLessonsGroup::createObject();
    fresh.setGroupId(77);
    fresh.setTitle("unsaved");
    struct Case {
        std::int64_t groupId;
        std::optional<std::string> title;
    };
    // 1 and 50 are the ends of the saved range, while 0 and 51 lie just outside it and must give
    // an empty result, not the nearest group.
    const Case cases[] = {
        {1, "saved 1"}, {50, "saved 50"}, {77, "unsaved"}, {0, std::nullopt}, {51, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groupId);
        auto found = RealtimeLessonsGroup::lessonsGroupByGroupId(c.groupId);
        EXPECT_EQ(bool(found), c.title.has_value());
        // The title is read only when a group was both found and expected, so a wrong result fails
        // the check above without reading from an empty object.
        if (found && c.title) {
            EXPECT_EQ(found.title(), *c.title);
        }
    }
}
