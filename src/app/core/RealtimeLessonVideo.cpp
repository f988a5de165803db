/*
 * Follows a video to its exercise and derives its file path from the id, without storing it.
 */
#include "app/core/RealtimeLessonVideo.h"

#include "app/core/CRFileUtils.h"
#include "app/core/RealtimeLesson.h"

RealtimeLesson RealtimeLessonVideo::lesson() const {
    return getRelated<RealtimeLesson>("lesson");
}

std::string RealtimeLessonVideo::videoPath() const {
    return CRFileUtils::documentPath("video_" + std::to_string(videoId()) + ".mp4");
}
