/*
 * Builds the schema of the workout database in code: entities with typed attributes, the links
 * between them, and named queries that take variables. Each link is declared on both entities, and
 * each side names the other's link as its inverse, so the two declarations have to change
 * together. Abstract parents hold the attributes their children share, and a query may target a
 * parent to reach the children. The names are plain strings shared with the entity classes and the
 * callers of the queries, so the compiler does not catch a mismatch.
 */
#include "app/core/CorvanaModel.h"

#include "platform/store/Model.h"

using store::AttributeType;
using store::DeleteRule;
using store::Predicate;

// Every call builds a separate model and hands it to the caller; nothing is cached here.
std::shared_ptr<store::Model> makeCorvanaModel() {
    auto model = std::make_shared<store::Model>();
    auto& m = *model;

    // Abstract, so objects exist only as a child entity. `indexed()` belongs to the attribute just
    // before it, here lessonId, which is the one lesson_by_id compares.
    m.entity("Lesson")
        .abstract()
        .attribute("lessonId", AttributeType::String)
        .indexed()
        .attribute("title", AttributeType::String)
        .attribute("descriptionText", AttributeType::String)
        .attribute("subTitle", AttributeType::String)
        .attribute("timeInSeconds", AttributeType::Integer32)
        .attribute("iconId", AttributeType::String)
        .attribute("iconFlip", AttributeType::Boolean)
        .attribute("imageId", AttributeType::Integer32)
        .attribute("imageFlip", AttributeType::Boolean)
        .attribute("soundId", AttributeType::Integer32)
        .attribute("category", AttributeType::Integer32)
        .attribute("timeValue", AttributeType::String);
    // Inherits the Lesson attributes, lessonId included. The link to RealtimeLesson is to-one on
    // both sides, so the two pair off one to one.
    m.entity("FitnessLesson")
        .parent("Lesson")
        .attribute("videoId", AttributeType::Integer32)
        .attribute("light", AttributeType::Boolean)
        .toOne("realtimeLesson", "RealtimeLesson", "fitnessLesson")
        .toMany("plannedFitnessLesson", "PlannedFitnessLesson", "fitnessLesson");
    // The key here is `id`, not lessonId. Despite its name, realtimeLessonId is no identifier but
    // the to-many link to the RealtimeLessonInfo objects that use this lesson.
    m.entity("RealtimeLesson")
        .attribute("id", AttributeType::String)
        .indexed()
        .attribute("title", AttributeType::String)
        .toMany("videos", "RealtimeLessonVideo", "lesson")
        .toMany("realtimeLessonId", "RealtimeLessonInfo", "realtimeLesson")
        .toOne("fitnessLesson", "FitnessLesson", "realtimeLesson");
    // Has no index attribute, unlike RealtimeLessonInfo, so a video's position within its lesson
    // is not stored.
    m.entity("RealtimeLessonVideo")
        .attribute("videoId", AttributeType::Integer32)
        .toOne("lesson", "RealtimeLesson", "videos");

    // Not a child of Lesson: its lessonId is a separate attribute, and lesson_by_id does not find
    // tables. lessonFitnessIds is text rather than a link, so the store does not adjust it when
    // other objects are deleted.
    m.entity("TableLesson")
        .attribute("lessonId", AttributeType::String)
        .indexed()
        .attribute("lessonTitle", AttributeType::String)
        .attribute("lessonFitnessIds", AttributeType::String)
        .attribute("lessonTimeInSec", AttributeType::Integer32)
        .attribute("lessonIconId", AttributeType::String)
        .attribute("lessonIconFlip", AttributeType::Boolean)
        .attribute("lessonIsLight", AttributeType::Boolean)
        // The table's category as decimal text, from the fifth cell of the table file's row.
        .attribute("category", AttributeType::String)
        .indexed()
        .toMany("plannedTableLesson", "PlannedTableLesson", "tableLesson")
        .toMany("realtimeTableLessons", "RealtimeTableLesson", "tableLesson");
    // category is an integer here but text in TableLesson, so a value used to query one does not
    // have the type the other stores. Lessons and tables are reached through the two link entities
    // below, not directly.
    m.entity("RealtimeLessonsGroup")
        .attribute("groupId", AttributeType::Integer32)
        .indexed()
        .attribute("category", AttributeType::Integer32)
        .attribute("title", AttributeType::String)
        .attribute("descriptionText", AttributeType::String)
        .attribute("previewImageId", AttributeType::String)
        .attribute("time", AttributeType::String)
        .attribute("bIsOwn", AttributeType::Boolean)
        .attribute("bIsInCollection", AttributeType::Boolean)
        .toMany("realtimeLessonIds", "RealtimeLessonInfo", "realtimeLessonsGroup")
        .toMany("realtimeTableLessons", "RealtimeTableLesson", "realtimeGroup");
    // Stands between a group and a lesson and carries what belongs to that one use. The same
    // lesson can thus appear twice in a group, say at index 0 with duration 30 and at index 2 with
    // duration 45, as two of these objects.
    m.entity("RealtimeLessonInfo")
        .attribute("index", AttributeType::Integer32)
        .attribute("duration", AttributeType::Integer32)
        .toOne("realtimeLesson", "RealtimeLesson", "realtimeLessonId")
        .toOne("realtimeLessonsGroup", "RealtimeLessonsGroup", "realtimeLessonIds");
    // The same arrangement for tables, with a position but no duration of its own.
    m.entity("RealtimeTableLesson")
        .attribute("lessonIndex", AttributeType::Integer32)
        .toOne("tableLesson", "TableLesson", "realtimeTableLessons")
        .toOne("realtimeGroup", "RealtimeLessonsGroup", "realtimeTableLessons");

    m.entity("PlannedFitnessLesson")
        .attribute("day", AttributeType::Date)
        .attribute("index", AttributeType::Integer32)
        .attribute("duration", AttributeType::Integer32)
        .toOne("fitnessLesson", "FitnessLesson", "plannedFitnessLesson");
    m.entity("PlannedTableLesson")
        .attribute("day", AttributeType::Date)
        .attribute("index", AttributeType::Integer32)
        .attribute("duration", AttributeType::Integer32)
        .toOne("tableLesson", "TableLesson", "plannedTableLesson");
    // Has no links and no key attribute, so the schema itself does not limit the store to one such
    // object.
    m.entity("PlanSettings")
        .attribute("minDate", AttributeType::Date)
        .attribute("maxDate", AttributeType::Date)
        .attribute("pauseTime", AttributeType::Integer32)
        .attribute("age", AttributeType::Integer32)
        .attribute("height", AttributeType::Double)
        .attribute("weight", AttributeType::Double)
        .attribute("prefZone", AttributeType::Integer32)
        .attribute("prefFigure", AttributeType::Integer32);

    // The link targets the abstract AchivementDO, so the schema accepts any kind of item in any
    // kind of section. Keeping days with days, cycled with cycled and timed with timed is up to
    // the code that creates them.
    m.entity("AchivementSection")
        .abstract()
        .attribute("sectionID", AttributeType::Integer32)
        .attribute("sectionTitle", AttributeType::String)
        .toMany("achivements", "AchivementDO", "section");
    m.entity("AchivementSectionDays").parent("AchivementSection");
    m.entity("AchivementSectionCycled")
        .parent("AchivementSection")
        .attribute("trainingLastTime", AttributeType::Date)
        .attribute("trainingLastId", AttributeType::String);
    m.entity("AchivementSectionTimed").parent("AchivementSection");
    // The completion flag is stored, not derived: nothing in the model ties it to the counters of
    // the child entities, so code that changes a counter has to update the flag as well.
    m.entity("AchivementDO")
        .abstract()
        .attribute("achivementID", AttributeType::Integer32)
        .attribute("achivementTitle", AttributeType::String)
        .attribute("achivementIsComplite", AttributeType::Boolean)
        .attribute("achivementCompleteText", AttributeType::String)
        .toOne("section", "AchivementSection", "achivements");
    m.entity("AchivementDODays")
        .parent("AchivementDO")
        .attribute("daysCount", AttributeType::Integer32)
        .attribute("complitedDays", AttributeType::Integer32)
        .attribute("trainigLastDay", AttributeType::Date);
    m.entity("AchivementDOCycled")
        .parent("AchivementDO")
        .attribute("trainigId", AttributeType::String)
        .attribute("traningCount", AttributeType::Integer32)
        .attribute("trainigCountIsDone", AttributeType::Integer32)
        .attribute("trainingUpdateField", AttributeType::Integer32);
    // Hours are doubles, so part of an hour can be kept, while the other two kinds count in whole
    // numbers.
    m.entity("AchivementDOTimed")
        .parent("AchivementDO")
        .attribute("totalHours", AttributeType::Double)
        .attribute("complitedHours", AttributeType::Double);

    // The name given here is the key the caller must use in the variables dictionary. It is often
    // the attribute's name, but not always.
    auto var = [](const char* name) { return Predicate::variable(name); };
    m.fetchTemplate("lesson_by_id", "Lesson", Predicate::eq("lessonId", var("lessonId")));
    m.fetchTemplate("realtime_lesson_by_id", "RealtimeLesson", Predicate::eq("id", var("id")));
    m.fetchTemplate("table_lesson_by_id", "TableLesson",
                    Predicate::eq("lessonId", var("lessonId")));
    // The variable is called "char" although the attribute is category, and it must be text:
    // {"char": "3"} finds the tables whose category is "3".
    m.fetchTemplate("table_lessons_by_category", "TableLesson",
                    Predicate::eq("category", var("char")));
    m.fetchTemplate("table_lessons_by_light", "TableLesson",
                    Predicate::eq("lessonIsLight", var("lessonIsLight")));
    m.fetchTemplate("table_lessons_by_category_by_light", "TableLesson",
                    Predicate::eq("category", var("char")) &&
                        Predicate::eq("lessonIsLight", var("lessonIsLight")));
    m.fetchTemplate("realtime_lesson_group_by_group_id", "RealtimeLessonsGroup",
                    Predicate::eq("groupId", var("groupId")));
    // Tests the same two attributes as realtime_lesson_group_by_category below, so equal variables
    // select the same groups from either.
    m.fetchTemplate("realtime_lesson_group_is_in_collection", "RealtimeLessonsGroup",
                    Predicate::eq("bIsInCollection", var("bIsInCollection")) &&
                        Predicate::eq("category", var("category")));
    // bIsOwn is fixed to true inside the template, so the caller supplies only category.
    m.fetchTemplate("realtime_lesson_own", "RealtimeLessonsGroup",
                    Predicate::eq("bIsOwn", true) && Predicate::eq("category", var("category")));
    m.fetchTemplate("realtime_lesson_group_by_category", "RealtimeLessonsGroup",
                    Predicate::eq("category", var("category")) &&
                        Predicate::eq("bIsInCollection", var("bIsInCollection")));
    // Compares sectionID and targets the abstract parent, so the result may be any of the three
    // section kinds.
    m.fetchTemplate("section_by_type", "AchivementSection",
                    Predicate::eq("sectionID", var("sectionID")));
    return model;
}
