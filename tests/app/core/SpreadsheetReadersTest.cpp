/*
 * Feeds the three spreadsheet readers (exercises, tables, workouts) with small JSON sheets and
 * checks which rows become stored objects and how their cells are read. Most sheets are built by
 * readerSheet() from plain lists of cells; the tests on broken or odd documents write their JSON
 * out. The order matters: exercises are saved before the tables that take icons from them, and
 * both before the workouts whose slots point to them. The last test asks SpreadsheetReader::rows()
 * directly, without the store.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/FitnessInitializer.h"
#include "app/core/FitnessLesson.h"
#include "app/core/RealTimeInicializer.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonInfo.h"
#include "app/core/RealtimeLessonVideo.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/RealtimeTableLesson.h"
#include "app/core/SpreadsheetReader.h"
#include "app/core/TableLesson.h"
#include "app/core/TableLessonInitializer.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/Json.h"

namespace {
using Cells = std::vector<std::optional<std::string>>;  // none: a cell without "#text"

// Builds the nesting that the readers walk: Workbook, Worksheet, Table, Row, Cell, Data, "#text".
// A cell with text goes through toJson, which adds the quotes and escapes; a none becomes an empty
// Data object, so the cell still takes its place in the row. The closing text ends the row list
// and the four objects opened at the start.
std::string readerSheet(const std::vector<Cells>& rows) {
    std::string out = R"({"Workbook":{"Worksheet":{"Table":{"Row":[)";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out += r ? R"(,{"Cell":[)" : R"({"Cell":[)";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (c) out += ",";
            const auto& cell = rows[r][c];
            out += cell ? R"({"Data":{"#text":)" + base::toJson(base::Value(*cell)) + "}}"
                        : R"({"Data":{}})";
        }
        out += "]}";
    }
    return out + "]}}}}";
}

// A complete exercise row has eight cells. The tests vary the id, icon, duration and fifth cell;
// the rest is fixed, and the "12" comes back in the sound path as sound_12.mp3.
Cells exercise(const std::string& id, const std::string& icon = "5",
               const std::string& duration = "30", std::optional<std::string> fifth = "7") {
    return {id, "Title " + id, duration, icon, fifth, "12", "7", "Description " + id};
}

std::size_t count(const char* entity) {
    return CrManagedObject::allObjects(entity).size();
}

void saved() {
    WorkoutDatabase::shared()->saveContext();
}
}  // namespace

TEST(SpreadsheetReaders, ExerciseRowsOfOtherLengthsOrWithMissingTextMakeNothing) {
    Cells seven = exercise("1");
    seven.pop_back();
    Cells nine = exercise("2");
    nine.push_back("extra");
    // Seven and nine cells miss the required eight by one on either side, and row "3" has eight
    // cells but no text in the fifth. That leaves row "4" alone, hence the counts of 1.
    FitnessInitializer::addFromJSON(
        readerSheet({seven, nine, exercise("3", "5", "30", std::nullopt), exercise("4")}));
    saved();
    EXPECT_EQ(count("FitnessLesson"), 1u);
    // No orphans from the cut-short row.
    EXPECT_EQ(count("RealtimeLesson"), 1u);
    EXPECT_EQ(count("RealtimeLessonVideo"), 1u);
    EXPECT_TRUE(FitnessLesson::fitnessLessonById("4"));
    EXPECT_FALSE(FitnessLesson::fitnessLessonById("3"));
}

TEST(SpreadsheetReaders, ExerciseCellsFollowTheReadingRules) {
    struct Case {
        const char* id;
        const char* icon;
        const char* duration;
        const char* iconId;
        bool flip;
        long seconds;
        bool light;
    };
    // A duration is read as far as it is a number: "45 s" gives 45, " -3x" gives -3 and empty text
    // gives 0. "12 flip" is split at the space into icon "12" and the flip, while "12flip" has no
    // space, so it sets the flip but stays whole as the icon id. The id "22l" makes the exercise a
    // light one.
    const Case cases[] = {
        {"10", "12 flip", "45 s", "12", true, 45, false},
        {"11", "12", "", "12", false, 0, false},
        {"12", "12flip", " -3x", "12flip", true, -3, false},
        {"22l", "7 flip", "30", "7", true, 30, true},
    };
    std::vector<Cells> rows;
    for (const auto& c : cases) rows.push_back(exercise(c.id, c.icon, c.duration));
    FitnessInitializer::addFromJSON(readerSheet(rows));
    saved();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto lesson = FitnessLesson::fitnessLessonById(c.id);
        ASSERT_TRUE(lesson);
        EXPECT_EQ(lesson.iconId(), c.iconId);
        EXPECT_EQ(lesson.iconFlip(), c.flip);
        EXPECT_EQ(lesson.timeInSeconds(), c.seconds);
        EXPECT_EQ(lesson.light(), c.light);
        EXPECT_EQ(lesson.subTitle(), "");
        EXPECT_EQ(lesson.realtimeLesson().id(), c.id);
        EXPECT_EQ(lesson.realtimeLesson().title(), lesson.title());
        // "sound_12.mp3" is 12 characters long, so this compares the file name and leaves the
        // folder open.
        EXPECT_EQ(lesson.soundPath().substr(lesson.soundPath().size() - 12), "sound_12.mp3");
        EXPECT_EQ(lesson.realtimeLesson().videoPathes().size(), 1u);
    }
}

// The rows of a text are kept for the next fill of the launch; a text that differs in one cell
// is read anew.
TEST(SpreadsheetReaders, AFillAfterAnotherReadsTheTextItWasGiven) {
    const std::string first = readerSheet({exercise("1", "5", "30"), exercise("2")});
    // Differs from the first text in two digits and has the same length, so a reader that told
    // texts apart by length would return the old rows.
    const std::string edited = readerSheet({exercise("1", "5", "45"), exercise("2")});
    const struct {
        const std::string* text;
        // The same text twice covers the kept rows, the edited one a new reading, and the return
        // to the first text checks that the rows of the edited one do not stick.
        long seconds;
    } fills[] = {{&first, 30}, {&first, 30}, {&edited, 45}, {&first, 30}};
    for (const auto& fill : fills) {
        // Emptied in each round, so that the count of 2 comes from this fill alone.
        FitnessLesson::clearAllLessons();
        FitnessInitializer::addFromJSON(*fill.text);
        saved();
        EXPECT_EQ(count("FitnessLesson"), 2u);
        auto lesson = FitnessLesson::fitnessLessonById("1");
        ASSERT_TRUE(lesson);
        EXPECT_EQ(lesson.timeInSeconds(), fill.seconds);
    }
}

TEST(SpreadsheetReaders, TablesTakeTheirIconFromTheFirstExercise) {
    FitnessInitializer::addFromJSON(readerSheet({exercise("3", "9 flip")}));
    saved();
    // n3 names "3" first, which exists and gives icon "9" with its flip. n99l names the unknown
    // "99" first and stays without an icon, although "3" follows. n5 has a cell without text and
    // is dropped, while n99l shows that four cells are enough.
    TableLessonInitializer::addFromJSON(readerSheet({
        {"n3", "Push-ups", "3;99", "60", "2"},
        {"n99l", "Unknown", "99;3", "30"},
        {"n5", "Cut", "3", "30", std::nullopt},
    }));
    saved();
    auto known = TableLesson::tableLessonById("n3");
    ASSERT_TRUE(known);
    EXPECT_EQ(known.lessonIconId(), "9");
    EXPECT_EQ(known.lessonIconFlip(), true);
    EXPECT_EQ(known.lessonTimeInSec(), 60);
    // Counts the ids in the list "3;99", known or not; the next line counts the exercises that
    // were found.
    EXPECT_EQ(known.fitnessLessonsCount(), 2u);
    EXPECT_EQ(known.fitnessLessonsInTableLesson().size(), 1u);  // 99 is unknown
    EXPECT_EQ(known.category(), "2");
    auto unknown = TableLesson::tableLessonById("n99l");
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown.lessonIconId());
    EXPECT_TRUE(unknown.lessonIsLight());
    EXPECT_FALSE(TableLesson::tableLessonById("n5"));
    EXPECT_EQ(TableLesson::tableLessonsByCategory(0, true).size(), 1u);  // stored as "2"
}

TEST(SpreadsheetReaders, WorkoutSlotsKeepListOrderAndUnknownIds) {
    FitnessInitializer::addFromJSON(
        readerSheet({exercise("1", "1", "30"), exercise("2", "2", "45")}));
    saved();
    TableLessonInitializer::addFromJSON(readerSheet({{"n1", "One", "1", "30"}}));
    saved();
    // "2;1;77;2" must give four slots in that order: the repeated "2" gets a slot each time, and
    // the unknown "77" keeps its place with no exercise in it. The table list "n1;n77" follows the
    // same rule.
    RealTimeInicializer::addFromJSON(readerSheet({
        {"2", "7", "pic7", "title key", "description key", "2;1;77;2", "n1;n77"},
        {"2", "8", "pic8", "t", "d", "1;2"},              // six cells
        {"2", "9", "pic9", "t", "d", "1", std::nullopt},  // cut short
        {"2", "10", "pic10", "t", "d", "1", "n1", "x"},   // eight cells
    }));
    saved();
    EXPECT_EQ(count("RealtimeLessonsGroup"), 1u);
    auto group = RealtimeLessonsGroup::lessonsGroupByGroupId(7);
    ASSERT_TRUE(group);
    EXPECT_EQ(group.title(), "title key");  // no such key in "Realtime": the key itself
    EXPECT_EQ(group.time(), "7");
    EXPECT_TRUE(group.bIsInCollection());
    EXPECT_FALSE(group.bIsOwn());
    auto slots = group.sortedRealtimeItems();
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[0].realtimeLesson().id(), "2");
    // The time of a slot comes from its exercise, 45 for exercise "2"; the slot of the unknown
    // "77" therefore has no time at all.
    EXPECT_EQ(slots[0].duration(), 45);
    EXPECT_EQ(slots[1].realtimeLesson().id(), "1");
    EXPECT_FALSE(slots[2].realtimeLesson());
    EXPECT_FALSE(slots[2].duration());
    EXPECT_EQ(slots[3].index(), 3);
    auto tables = group.sortedTableLessons();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].tableLesson().lessonId(), "n1");
    EXPECT_FALSE(tables[1].tableLesson());
    // The key is made of the first and third cells, "2" and "pic7", not of the group id 7.
    EXPECT_EQ(group.groupKey(), "2_pic7");
    EXPECT_FALSE(RealtimeLessonsGroup::lessonsGroupByGroupId(9));
    EXPECT_FALSE(RealtimeLessonsGroup::lessonsGroupByGroupId(10));
}

TEST(SpreadsheetReaders, BadDocumentsReadNothingAndNeverThrow) {
    // Text that is no JSON, a root of the wrong kind, and sheets where an object, number or string
    // stands in place of the list or object expected there.
    const std::string inputs[] = {
        "",
        "not json {",
        "[1,2,3]",
        R"({"Workbook":{"Worksheet":{"Table":{"Row":{"Cell":[]}}}}})",
        R"({"Workbook":{"Worksheet":{"Table":{"Row":[{"Cell":{"Data":{"#text":"1"}}}, 5, "x"]}}}})",
        R"({"Workbook":{"Worksheet":{"Table":{"Row":[{"Cell":[{"Data":"x"},{"Data":{"#text":7}}]}]}}}})",
    };
    for (const auto& text : inputs) {
        SCOPED_TRACE(text);
        // True is returned here although nothing was read, so a caller cannot take the result as a
        // sign that objects were made; the counts after the loop tell that.
        EXPECT_TRUE(FitnessInitializer::addFromJSON(text));
        EXPECT_TRUE(TableLessonInitializer::addFromJSON(text));
        EXPECT_TRUE(RealTimeInicializer::addFromJSON(text));
    }
    saved();
    EXPECT_EQ(count("FitnessLesson"), 0u);
    EXPECT_EQ(count("RealtimeLessonsGroup"), 0u);
}

TEST(Lookups, LightVariantTablesAndVideoOrder) {
    FitnessInitializer::addFromJSON(
        readerSheet({exercise("22"), exercise("22l"), exercise("54al"), exercise("54bl")}));
    saved();
    TableLessonInitializer::addFromJSON(
        readerSheet({{"n54l", "Side", "54al;54bl", "60"}, {"n22l", "Light", "22l", "30"}}));
    saved();
    EXPECT_TRUE(FitnessLesson::fitnessLessonById("22l").light());
    EXPECT_FALSE(FitnessLesson::fitnessLessonById("22").light());
    EXPECT_FALSE(FitnessLesson::fitnessLessonById("23"));
    // "54bl" is the second id in the list of its table, so the search has to go through the whole
    // list and not look at the first id alone.
    EXPECT_EQ(TableLesson::tableLessonByFitnessLessonId("54bl").lessonId(), "n54l");
    EXPECT_EQ(TableLesson::tableLessonByFitnessLessonId("22l").lessonId(), "n22l");
    // Ids are compared whole: the "22" inside "22l" is no match.
    EXPECT_FALSE(TableLesson::tableLessonByFitnessLessonId("22"));

    auto lesson = FitnessLesson::fitnessLessonById("22").realtimeLesson();
    auto extra = RealtimeLessonVideo::createObject();
    extra.setVideoId(10);
    lesson.addVideosObject(extra);
    // Paths are ordered as text, where "video_10" comes before "video_7" because 1 sorts before 7;
    // the ids further down are ordered as numbers, 7 before 10.
    auto paths = lesson.videoPathes();  // video_7 and video_10
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0].find("video_10.mp4"), std::string::npos);
    EXPECT_NE(paths[1].find("video_7.mp4"), std::string::npos);
    EXPECT_EQ(lesson.videoIds(), (std::vector<std::int64_t>{7, 10}));
}

// Documents of odd shapes give the rows a reading of the whole document gives: keys off the row
// path are passed over, a key given twice counts once (the last), a truth value reads as its
// text, cells and rows without what the path needs read as they always did.
TEST(SpreadsheetReaders, RowsOfOddlyShapedDocuments) {
    using Rows = std::vector<Cells>;
    auto wrap = [](const std::string& rows) {
        return R"({"Workbook":{"Worksheet":{"Table":{"Row":[)" + rows + "]}}}}";
    };
    // In the expected rows, {} as the whole value means no rows, while {} inside a list is a row
    // without cells. So an empty Cell list still makes a row, but an object without Cell or a bare
    // 7 in the row list makes none. Text after the end of the document voids all of it.
    const struct {
        std::string text;
        Rows rows;
    } cases[] = {
        {wrap(R"({"Cell":[{"Data":{"#text":"a"}},{"Data":{}},{}]})"),
         {{"a", std::nullopt, std::nullopt}}},
        {wrap(R"({"Cell":[{"Data":{"#text":7}},{"Data":{"#text":-2}},{"Data":{"#text":1.5}}]})"),
         {{"7", "-2", "1.5"}}},
        {wrap(
             R"({"Cell":[{"Data":{"#text":null}},{"Data":{"#text":true}},{"Data":{"#text":[1]}}]})"),
         {{std::nullopt, "true", std::nullopt}}},
        {wrap(
             R"({"x":{"Cell":[{"Data":{"#text":"no"}}]},"Cell":[{"Style":[1,{"a":2}],"Data":{"t":"no","#text":"b"}}],"y":null})"),
         {{"b"}}},
        {wrap(R"({"Cell":[{"Data":{"#text":"first"}}],"Cell":[{"Data":{"#text":"last"}}]})"),
         {{"last"}}},
        {wrap(R"({"Cell":[{"Data":{"#text":"first","#text":"last"}}]})"), {{"last"}}},
        {wrap(R"({"Cell":[{"Data":{"#text":"a"}}]},{"NoCells":1},7,{"Cell":[]})"), {{"a"}, {}}},
        {wrap(R"({"Cell":["x",{"Data":"y"},{"Data":{"#text":"z"}}]})"),
         {{std::nullopt, std::nullopt, "z"}}},
        {R"({"Meta":{"Row":[]},"Workbook":{"Worksheet":{"Table":{"Row":[{"Cell":[{"Data":{"#text":"ok"}}]}]}}}})",
         {{"ok"}}},
        {R"({"Workbook":{"Worksheet":{"Table":{"Row":[{"Cell":[{"Data":{"#text":"gone"}}]}]}}},"Workbook":{"Worksheet":{"Table":{"Row":[]}}}})",
         {}},
        {wrap(R"({"Cell":[{"Data":{"#text":"a"}}]})") + " trailing", {}},
        {R"({"Workbook":{"Worksheet":{"Table":{}}}})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto rows = SpreadsheetReader::rows(c.text, "test file");
        // The result is dereferenced for the broken document too: a failed reading has to give an
        // empty list, not a null.
        EXPECT_EQ(*rows, c.rows);
    }
}
