/*
 * Builds the data model that store tests work on and the path of the file a store is kept in. The
 * model is filled by chained calls on named entities and returned by value; a flag adds a few
 * items on top, so the second schema differs from the first by additions alone. The path follows
 * the home folder named in the environment at the moment of the call.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/store/Context.h"
#include "platform/store/Model.h"
#include "platform/store/Store.h"

namespace storetest {

using store::AttributeType;
using store::DeleteRule;

// A model shaped like the workout, achievement and social stores.
inline store::Model workoutModel(bool version2 = false) {
    store::Model m;
    // indexed() takes no name: its place in the chain ties it to the attribute just before it,
    // here lessonId.
    m.entity("Lesson")
        .abstract()
        .attribute("lessonId", AttributeType::String)
        .indexed()
        .attribute("title", AttributeType::String)
        .attribute("timeInSeconds", AttributeType::Integer32)
        .attribute("iconFlip", AttributeType::Boolean);
    // Relationships are declared from both ends, each naming the other as its last name:
    // realtimeLesson here pairs with fitnessLesson on RealtimeLesson, which is declared only
    // further down. Rename one end and the other must follow.
    m.entity("FitnessLesson")
        .parent("Lesson")
        .attribute("videoId", AttributeType::Integer32)
        .attribute("light", AttributeType::Boolean, false)
        .toOne("realtimeLesson", "RealtimeLesson", "fitnessLesson");
    m.entity("RealtimeLesson")
        .attribute("id", AttributeType::String)
        .attribute("title", AttributeType::String)
        .toMany("videos", "RealtimeLessonVideo", "lesson", DeleteRule::Cascade)
        .toOne("fitnessLesson", "FitnessLesson", "realtimeLesson");
    m.entity("RealtimeLessonVideo")
        .attribute("videoId", AttributeType::Integer32)
        .toOne("lesson", "RealtimeLesson", "videos");
    m.entity("RealtimeLessonsGroup")
        .attribute("groupId", AttributeType::Integer32)
        .indexed()
        .attribute("title", AttributeType::String)
        .toMany("realtimeLessonIds", "RealtimeLessonInfo", "realtimeLessonsGroup",
                DeleteRule::Cascade);
    m.entity("RealtimeLessonInfo")
        .attribute("index", AttributeType::Integer16)
        .attribute("duration", AttributeType::Integer32)
        .toOne("realtimeLessonsGroup", "RealtimeLessonsGroup", "realtimeLessonIds");
    // Deny, where the lesson and group entities above use Cascade, so the model covers both delete
    // rules.
    m.entity("AchivementSection")
        .attribute("sectionID", AttributeType::Integer32)
        .attribute("sectionTitle", AttributeType::String)
        .toMany("achivements", "AchivementDO", "section", DeleteRule::Deny);
    m.entity("AchivementDO")
        .attribute("achivementID", AttributeType::Integer32)
        .attribute("achivementIsComplite", AttributeType::Boolean)
        .attribute("trainigLastDay", AttributeType::Date)
        .attribute("complitedHours", AttributeType::Double)
        .toOne("section", "AchivementSection", "achivements");
    m.entity("QVSPhoto")
        .attribute("photoId", AttributeType::Integer64)
        .indexed()
        .attribute("tags", AttributeType::Transformable)
        .attribute("thumb", AttributeType::Binary)
        .attribute("createdAt", AttributeType::Date)
        .toMany("feeds", "QVSFeed", "photos");
    m.entity("QVSFeed")
        .attribute("feedId", AttributeType::String)
        .toMany("photos", "QVSPhoto", "feeds");
    // One change of each kind: an attribute more on an entity declared above, and an entity the
    // first schema lacks.
    if (version2) {
        m.entity("RealtimeLessonsGroup").attribute("bIsInCollection", AttributeType::Boolean, true);
        m.entity("PlanSettings").attribute("pauseTime", AttributeType::Integer32, 30);
    }
    // The variable is a slot filled when the template is used; it merely shares its name with the
    // attribute it is compared to.
    m.fetchTemplate("lesson_by_id", "Lesson",
                    store::Predicate::eq("lessonId", store::Predicate::variable("lessonId")));
    return m;
}

inline std::string storePath(const std::string& name = "Workouts.sqlite") {
    const char* home = std::getenv("CORVANA_HOME");
    // With CORVANA_HOME=/tmp/a the default gives /tmp/a/Workouts.sqlite. An absolute name would
    // replace the home folder altogether, and no folder is created here.
    return (std::filesystem::path(home ? home : "/tmp") / name).string();
}

}  // namespace storetest
