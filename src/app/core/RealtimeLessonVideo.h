/*
 * Declares a video record that keeps only a number and a link to its exercise. The path follows
 * from the number, so changing videoId also changes the file it names.
 */
#pragma once

#include <cstdint>
#include <string>

#include "app/core/CrManagedObject.h"

class RealtimeLesson;

// One video record of an exercise.
class RealtimeLessonVideo : public CrEntity<RealtimeLessonVideo> {
  public:
    static constexpr const char* kEntityName = "RealtimeLessonVideo";
    using CrEntity::CrEntity;

    static bool clearAllVideos() { return clearAllObjects(); }

    std::int64_t videoId() const { return getInt("videoId"); }
    void setVideoId(std::int64_t v) { put("videoId", v); }
    RealtimeLesson lesson() const;
    // Documents/video_<videoId>.mp4
    std::string videoPath() const;
};
