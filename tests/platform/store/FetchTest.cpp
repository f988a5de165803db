/*
 * Fetches lessons from a small store and checks which objects come back, in what order and in what
 * state. All tests but the one on hostile text start from fill(), which inserts five lessons and
 * saves them. Three tests loop twice, first over saved rows and then after an unsaved insert, and
 * expect the same answers both times. The unsaved object stays in the context, so the clean pass
 * has to come first. Results are mostly reduced to one attribute by strings(), which sorts them
 * unless the test is about order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "StoreFixture.h"

using namespace storetest;
using store::FetchRequest;
using store::ObjectPtr;
using store::Predicate;

namespace {

// Sorting frees a test from the order a fetch happens to return, so expected lists must be in
// string order too: "100" < "22" < "22l" < "54al" < "7". Pass sorted = false when the order itself
// is under test.
std::vector<std::string> strings(const std::vector<ObjectPtr>& objects, const char* key,
                                 bool sorted = true) {
    std::vector<std::string> out;
    for (const auto& o : objects) out.push_back(o->stringValue(key));
    if (sorted) std::sort(out.begin(), out.end());
    return out;
}

using Names = std::vector<std::string>;

class FetchTest : public StoreFixture {
  protected:
    // Lessons with ids, titles and durations; two of them linked to realtime lessons with videos.
    void fill() {
        struct L {
            const char* id;
            const char* title;
            // A base::Value rather than an int, so that a lesson can have no duration; lesson "7"
            // uses this for the null cases.
            base::Value seconds;
            bool light;
        };
        // The ids share the prefix "22" and the suffix "l", the two wall sits differ in case, one
        // title is not ASCII and one holds a percent sign. Expectations all over the file depend
        // on these values, so a new row changes many of them.
        for (const L& l : std::initializer_list<L>{{"22", "Wall sit", 30, false},
                                                   {"22l", "wall sit light", 20, true},
                                                   {"54al", "Side plank", 45, true},
                                                   {"7", "Ümlaut Übung", base::Value(), false},
                                                   {"100", "Push-up 100%", 60, false}}) {
            auto o = insert("FitnessLesson", {{"lessonId", l.id},
                                              {"title", l.title},
                                              {"timeInSeconds", l.seconds},
                                              {"light", l.light}});
            // The other three lessons keep an empty relationship, which the key path and count
            // cases rely on.
            if (std::string(l.id) == "22" || std::string(l.id) == "54al") {
                auto rt = insert("RealtimeLesson", {{"id", l.id}});
                // A failed ASSERT here leaves fill() only; the calling test goes on and fails at
                // its own checks.
                ASSERT_TRUE(o->setRelated("realtimeLesson", rt).ok());
                // Lesson "22" gets videos 0 and 1, "54al" gets only video 0: three videos in all.
                for (int v = 0; v < (l.id[0] == '2' ? 2 : 1); ++v)
                    ASSERT_TRUE(
                        rt->addRelated("videos", insert("RealtimeLessonVideo", {{"videoId", v}}))
                            .ok());
            }
        }
        // After this the context has no pending changes, which the first pass of the looping tests
        // needs.
        ASSERT_TRUE(ctx->save().ok());
    }
};

// One predicate with the lesson ids it must select, listed in string order because they are
// compared with sorted results.
struct PredicateCase {
    const char* name;
    Predicate predicate;
    Names ids;
};

}  // namespace

// Every case runs twice: compiled to SQL over saved rows, and evaluated in memory when the
// context holds unsaved changes. Both must give the same objects.
TEST_F(FetchTest, PredicatesMatchTheSameInSqlAndInMemory) {
    fill();
    // Null durations are where SQL and plain evaluation could drift apart. Lesson "7" has none:
    // "ne 30" keeps it and "lt 40" skips it. "not lt 40" is the exact complement of "lt 40", so it
    // gives 45, 60 and the null one, although NOT over a null comparison in plain SQL would drop
    // that row. A null inside an "in" list matches nothing here, and an empty list selects no
    // rows.
    const std::vector<PredicateCase> cases = {
        {"empty", Predicate(), {"100", "22", "22l", "54al", "7"}},
        {"eq", Predicate::eq("lessonId", "22l"), {"22l"}},
        {"eq none", Predicate::eq("lessonId", "23"), {}},
        {"ne keeps null", Predicate::ne("timeInSeconds", 30), {"100", "22l", "54al", "7"}},
        {"is null", Predicate::isNull("timeInSeconds"), {"7"}},
        {"not null", Predicate::notNull("timeInSeconds"), {"100", "22", "22l", "54al"}},
        {"lt skips null", Predicate::lt("timeInSeconds", 40), {"22", "22l"}},
        {"ge", Predicate::ge("timeInSeconds", 45), {"100", "54al"}},
        {"not lt", !Predicate::lt("timeInSeconds", 40), {"100", "54al", "7"}},
        {"bool", Predicate::eq("light", true), {"22l", "54al"}},
        {"in", Predicate::in("lessonId", {"7", "22", "nope", nullptr}), {"22", "7"}},
        {"in empty", Predicate::in("lessonId", {}), {}},
        {"begins", Predicate::beginsWith("lessonId", "22"), {"22", "22l"}},
        {"ends", Predicate::endsWith("lessonId", "l"), {"22l", "54al"}},
        {"contains cs", Predicate::contains("title", "wall"), {"22l"}},
        {"contains ci", Predicate::contains("title", "WALL", true), {"22", "22l"}},
        {"eq ci unicode", Predicate::eqIgnoringCase("title", "ümlaut übung"), {"7"}},
        {"percent literal", Predicate::contains("title", "100%"), {"100"}},
        {"and/or",
         (Predicate::eq("light", true) && Predicate::gt("timeInSeconds", 30)) ||
             Predicate::eq("lessonId", "7"),
         {"54al", "7"}},
        {"key path to-one", Predicate::eq("realtimeLesson.id", "54al"), {"54al"}},
        {"key path none", Predicate::notNull("realtimeLesson.id"), {"22", "54al"}},
        {"count", Predicate::count("realtimeLesson", Predicate::Op::Equal, 0), {"100", "22l", "7"}},
        {"string number converts", Predicate::eq("timeInSeconds", 30.0), {"22"}},
    };
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "in memory" : "sql");
        // The group is of another entity, so it changes no expected id.
        if (pending) insert("RealtimeLessonsGroup", {{"groupId", 1}});  // forces the in-memory path
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto found = ctx->fetch(FetchRequest("FitnessLesson").where(c.predicate));
            ASSERT_TRUE(found.ok()) << found.error().description();
            EXPECT_EQ(strings(*found, "lessonId"), c.ids);
            // The count is asked for separately and has to agree with the number of objects the
            // fetch gave.
            auto n = ctx->count(FetchRequest("FitnessLesson").where(c.predicate));
            ASSERT_TRUE(n.ok());
            EXPECT_EQ(*n, c.ids.size());
        }
    }
}

TEST_F(FetchTest, ToManyKeyPathsAndCounts) {
    fill();
    // A path through a to-many relationship matches when at least one related object does: lesson
    // "22" has videos 0 and 1 and is found through the second.
    auto withVideo1 =
        fetch(FetchRequest("RealtimeLesson").where(Predicate::eq("videos.videoId", 1)));
    EXPECT_EQ(strings(withVideo1, "id"), Names{"22"});
    // Lesson "22" has exactly two videos and passes the inclusive bound; "54al" has one and does
    // not.
    auto twoVideos =
        fetch(FetchRequest("RealtimeLesson")
                  .where(Predicate::count("videos", Predicate::Op::GreaterOrEqual, 2)));
    EXPECT_EQ(strings(twoVideos, "id"), Names{"22"});
}

TEST_F(FetchTest, HostileTextMatchesOnlyItself) {
    // Quotes and SQL fragments would break out of a text literal, while % and _ are wildcards in
    // LIKE. No non-empty text here is a prefix of another, so a prefix search has one right answer
    // too.
    const std::vector<std::string> hostile = {"O'Brien",
                                              "a\"b",
                                              "100%",
                                              "_",
                                              "%",
                                              "x' OR '1'='1",
                                              "'); DROP TABLE \"RealtimeLesson\"; --",
                                              "\\",
                                              ""};
    for (const auto& text : hostile) insert("RealtimeLesson", {{"id", text}});
    // A bystander row: a wildcard or an OR clause taken as syntax would return it as well.
    insert("RealtimeLesson", {{"id", "plain"}});
    ASSERT_TRUE(ctx->save().ok());
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "in memory" : "sql");
        if (pending) insert("RealtimeLessonsGroup", {});
        for (const auto& text : hostile) {
            SCOPED_TRACE(text);
            auto eq = fetch(FetchRequest("RealtimeLesson").where(Predicate::eq("id", text)));
            EXPECT_EQ(strings(eq, "id"), Names{text});
            auto begins =
                fetch(FetchRequest("RealtimeLesson").where(Predicate::beginsWith("id", text)));
            // Every string begins with the empty one, so that prefix has no single match to check.
            if (!text.empty()) {
                EXPECT_EQ(strings(begins, "id"), Names{text});
            }
        }
    }
    // Nine texts and "plain" make ten rows, so the table and its contents came through all the
    // queries.
    EXPECT_EQ(*ctx->count(FetchRequest("RealtimeLesson")), hostile.size() + 1);
}

TEST_F(FetchTest, KeysMustBelongToTheModel) {
    fill();
    // In turn: an unknown key, a key with SQL in it, an unknown key behind a valid relationship,
    // text compared with a number, and a text operator on a number. Each must be an error and not
    // an empty result, which would hide the mistake.
    for (const auto& bad :
         {Predicate::eq("nope", 1), Predicate::eq("lessonId\" OR 1=1 --", 1),
          Predicate::eq("realtimeLesson.nope", 1), Predicate::eq("timeInSeconds", "thirty"),
          Predicate::contains("timeInSeconds", "3")}) {
        auto r = ctx->fetch(FetchRequest("FitnessLesson").where(bad));
        EXPECT_FALSE(r.ok()) << bad.description();
    }
    EXPECT_FALSE(ctx->fetch(FetchRequest("FitnessLesson").sortedBy("nope")).ok());
    EXPECT_FALSE(ctx->fetch(FetchRequest("Nobody")).ok());
    // A variable that was never given a value cannot be compared, so the fetch fails.
    EXPECT_FALSE(ctx->fetch(FetchRequest("FitnessLesson")
                                .where(Predicate::eq("lessonId", Predicate::variable("v"))))
                     .ok());
}

TEST_F(FetchTest, SortLimitAndOffset) {
    fill();
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "in memory" : "sql");
        // The extra lesson is picked to leave the shared expectations true: 1 second puts it below
        // all other durations but above null.
        if (pending)
            insert("FitnessLesson",
                   {{"lessonId", "zz"}, {"title", "aardvark"}, {"timeInSeconds", 1}});
        // Durations run 60, 45, 30, 20 downwards. The offset skips 60 before the limit takes two,
        // which leaves "54al" and "22".
        auto byTime = fetch(
            FetchRequest("FitnessLesson").sortedBy("timeInSeconds", false).limitTo(2).offsetBy(1));
        EXPECT_EQ(strings(byTime, "lessonId", false), (Names{"54al", "22"}));
        // Null sorts before every number when ascending, so lesson "7" leads even the one-second
        // lesson of the second pass.
        auto nullsFirst = fetch(FetchRequest("FitnessLesson").sortedBy("timeInSeconds").limitTo(1));
        EXPECT_EQ(strings(nullsFirst, "lessonId", false), Names{"7"});
        // In byte order the lowercase "aardvark" would fall between "Wall sit" and "wall sit
        // light" and part them; ignoring case it goes to the front.
        auto caseless = fetch(FetchRequest("FitnessLesson").sortedBy("title", true, true));
        auto titles = strings(caseless, "lessonId", false);
        auto wall = std::find(titles.begin(), titles.end(), "22");
        ASSERT_NE(wall, titles.end());
        EXPECT_EQ(*(wall + 1), "22l");  // "Wall sit" < "wall sit light" ignoring case
        // The first sort key leads and the second only breaks ties. Descending by lesson id, the
        // single video of "54al" comes before the two of "22".
        auto viaRelation = fetch(
            FetchRequest("RealtimeLessonVideo").sortedBy("lesson.id", false).sortedBy("videoId"));
        ASSERT_EQ(viaRelation.size(), 3u);
        EXPECT_EQ(viaRelation[0]->related("lesson")->stringValue("id"), "54al");
        // The limit caps the count as well: five or six lessons, but 2 is reported.
        EXPECT_EQ(*ctx->count(FetchRequest("FitnessLesson").limitTo(2)), 2u);
    }
}

TEST_F(FetchTest, UnsavedChangesAreVisible) {
    fill();
    auto lesson = fetch(FetchRequest("FitnessLesson").where(Predicate::eq("lessonId", "22")))[0];
    // The stored row still says "22" and only the object says "23", so a fetch that trusted rows
    // alone would find the wrong lesson below.
    ASSERT_TRUE(lesson->set("lessonId", "23").ok());
    auto added = insert("FitnessLesson", {{"lessonId", "22"}});
    ctx->deleteObject(
        fetch(FetchRequest("FitnessLesson").where(Predicate::eq("lessonId", "7")))[0]);
    EXPECT_EQ(fetch(FetchRequest("FitnessLesson").where(Predicate::eq("lessonId", "22"))),
              std::vector<ObjectPtr>{added});
    EXPECT_EQ(fetch(FetchRequest("FitnessLesson").where(Predicate::eq("lessonId", "23"))),
              std::vector<ObjectPtr>{lesson});
    EXPECT_TRUE(fetch(FetchRequest("FitnessLesson").where(Predicate::eq("lessonId", "7"))).empty());
    // Five saved, one added, one deleted; the renamed lesson is counted once.
    EXPECT_EQ(*ctx->count(FetchRequest("FitnessLesson")), 5u);
}

TEST_F(FetchTest, TemplatesMatchTheirPredicate) {
    fill();
    // The template gets its lessonId from the dictionary and must give the very objects that the
    // handwritten predicate gives.
    auto viaTemplate = ctx->fetch("lesson_by_id", {{"lessonId", "22l"}}, "FitnessLesson");
    ASSERT_TRUE(viaTemplate.ok());
    auto direct = fetch(FetchRequest("FitnessLesson").where(Predicate::eq("lessonId", "22l")));
    EXPECT_EQ(*viaTemplate, direct);
    ASSERT_EQ(direct.size(), 1u);
    // A value that fits no lesson gives an empty list, unlike the errors below.
    EXPECT_TRUE(ctx->fetch("lesson_by_id", {{"lessonId", "nope"}})->empty());

    EXPECT_FALSE(ctx->fetch("lesson_by_nothing", {{"lessonId", "22"}}).ok());
    EXPECT_FALSE(ctx->fetch("lesson_by_id", {}).ok());  // variable missing
    EXPECT_FALSE(
        ctx->fetch("lesson_by_id", {{"lessonId", "22"}}, "RealtimeLesson").ok());  // not a Lesson
}

TEST_F(FetchTest, ParentEntitiesFetchTheirSubentities) {
    fill();
    EXPECT_EQ(*ctx->count(FetchRequest("Lesson")), 5u);
    auto lessons = fetch(FetchRequest("Lesson").where(Predicate::eq("lessonId", "22")));
    ASSERT_EQ(lessons.size(), 1u);
    // An object fetched through its parent entity keeps its own one.
    EXPECT_EQ(lessons[0]->entity().name(), "FitnessLesson");
    FetchRequest onlyLesson("Lesson");
    // No plain Lesson was ever inserted, so nothing is left without the subentities.
    onlyLesson.includesSubentities = false;
    EXPECT_EQ(*ctx->count(onlyLesson), 0u);
}

TEST_F(FetchTest, RepeatedFetchesFillFaultsAndKeepLoadedObjects) {
    fill();
    // Empties the context, so that the fetches below decide which objects are faults and which are
    // loaded.
    ctx->reset();
    auto faults = fetch(FetchRequest("FitnessLesson")
                            .identitiesOnly()
                            .where(Predicate::beginsWith("lessonId", "22")));
    ASSERT_EQ(faults.size(), 2u);
    auto loaded = fetch(FetchRequest("FitnessLesson").where(Predicate::eq("lessonId", "7")));
    ASSERT_EQ(loaded.size(), 1u);
    ASSERT_TRUE(loaded[0]->set("title", "Edited, not saved").ok());
    ctx->rollback();  // the object is loaded and unchanged again
    // Another context changes the stored rows under the loaded objects.
    auto other = store::Context::create(db);
    auto stored = other->fetch(FetchRequest("FitnessLesson"));
    ASSERT_TRUE(stored.ok());
    for (const auto& o : *stored) ASSERT_TRUE(o->set("title", "Renamed elsewhere").ok());
    ASSERT_TRUE(other->save().ok());

    // In id order, index 0 is "100", not fetched since the reset, index 1 is the fault "22" and
    // index 4 is the loaded "7".
    auto all = fetch(FetchRequest("FitnessLesson").sortedBy("lessonId"));
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0]->stringValue("title"), "Renamed elsewhere") << "never loaded: from the row";
    EXPECT_EQ(all[1]->stringValue("title"), "Renamed elsewhere") << "a fault: from the row";
    // The fault is filled in place: callers that already hold it see the values, and no second
    // object appears for the row.
    EXPECT_EQ(all[1], faults[0]);
    EXPECT_EQ(all[4], loaded[0]);
    EXPECT_EQ(all[4]->stringValue("title"), "Ümlaut Übung") << "loaded: keeps its state";
    EXPECT_EQ(all[4]->value("timeInSeconds"), base::Value());
    // Fetching once more must not refresh or lose what the objects now hold.
    auto again = fetch(FetchRequest("FitnessLesson").sortedBy("lessonId"));
    EXPECT_EQ(strings(again, "title", false), strings(all, "title", false));
}

TEST_F(FetchTest, IdentitiesOnlyLoadValuesLater) {
    fill();
    ctx->reset();
    auto ids = fetch(FetchRequest("FitnessLesson").identitiesOnly().sortedBy("lessonId"));
    ASSERT_EQ(ids.size(), 5u);
    // Reading an attribute loads the values that the fetch left out.
    EXPECT_EQ(ids[0]->stringValue("lessonId"), "100");
    // Only the first object was read; the other four are deleted without a read of their values
    // here.
    for (const auto& o : ids) ctx->deleteObject(o);
    ASSERT_TRUE(ctx->save().ok());
    EXPECT_EQ(*ctx->count(FetchRequest("Lesson")), 0u);
}
