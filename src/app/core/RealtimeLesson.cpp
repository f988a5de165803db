/*
 * Looks up an exercise record and follows its links to the videos and the FitnessLesson. The two
 * list methods read the video set afresh at each call and sort their own copy.
 */
#include "app/core/RealtimeLesson.h"

#include <algorithm>

#include "app/core/FitnessLesson.h"
#include "app/core/RealtimeLessonVideo.h"

RealtimeLesson RealtimeLesson::lessonById(const std::string& id) {
    return RealtimeLesson(
        lastFromTemplate("realtime_lesson_by_id", {{"id", base::Value(id)}}, kEntityName));
}

std::vector<RealtimeLessonVideo> RealtimeLesson::videos() const {
    return getRelatedSet<RealtimeLessonVideo>("videos");
}
void RealtimeLesson::addVideosObject(const RealtimeLessonVideo& video) {
    addRelated("videos", video);
}
FitnessLesson RealtimeLesson::fitnessLesson() const {
    return getRelated<FitnessLesson>("fitnessLesson");
}

std::vector<std::string> RealtimeLesson::videoPathes() const {
    std::vector<std::string> paths;
    for (const auto& v : videos()) paths.push_back(v.videoPath());
    // Text order differs from number order: ids 9 and 10 give video_10.mp4 before video_9.mp4, so
    // positions here need not match those in videoIds.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::int64_t> RealtimeLesson::videoIds() const {
    std::vector<std::int64_t> ids;
    for (const auto& v : videos()) ids.push_back(v.videoId());
    std::sort(ids.begin(), ids.end());
    return ids;
}
