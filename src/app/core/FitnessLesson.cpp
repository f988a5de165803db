/*
 * Finds exercises by lesson id, follows their links to realtime lessons and day plans, and builds
 * the paths of their media. Paths are put together from the stored ids on each call, without
 * checking that the file exists. Videos and sounds are looked for in Documents, icons and images
 * in the package.
 */
#include "app/core/FitnessLesson.h"

#include "app/core/CRFileUtils.h"
#include "app/core/PlannedFitnessLesson.h"
#include "app/core/RealtimeLesson.h"

FitnessLesson FitnessLesson::fitnessLessonById(const std::string& lessonId) {
    return FitnessLesson(
        lastFromTemplate("lesson_by_id", {{"lessonId", base::Value(lessonId)}}, kEntityName));
}

std::map<std::string, FitnessLesson> FitnessLesson::fitnessLessonsWithIds() {
    std::map<std::string, FitnessLesson> map;
    for (auto& lesson : allObjects()) map[lesson.lessonId()] = lesson;
    return map;
}

RealtimeLesson FitnessLesson::realtimeLesson() const {
    return getRelated<RealtimeLesson>("realtimeLesson");
}
void FitnessLesson::setRealtimeLesson(const RealtimeLesson& lesson) {
    putRelated("realtimeLesson", lesson);
}

std::string FitnessLesson::videoPath() const {
    return CRFileUtils::documentPath("video_" + std::to_string(videoId()) + ".mp4");
}
std::string FitnessLesson::soundPath() const {
    return CRFileUtils::documentPath("sound_" + std::to_string(soundId()) + ".mp3");
}
// The icon id is text and enters the name unchanged: "7" gives icon_7.jpg.
std::string FitnessLesson::iconPath() const {
    return CRFileUtils::resourcePath("icon_" + iconId() + ".jpg");
}
std::string FitnessLesson::imagePath() const {
    return CRFileUtils::resourcePath("i_" + std::to_string(imageId()) + ".jpg");
}

std::vector<PlannedFitnessLesson> FitnessLesson::plannedFitnessLesson() const {
    return getRelatedSet<PlannedFitnessLesson>("plannedFitnessLesson");
}
