#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/core/Lesson.h"

class PlannedFitnessLesson;
class RealtimeLesson;

// An exercise with its texts, duration and media ids.
class FitnessLesson : public CrEntity<FitnessLesson, Lesson> {
  public:
    static constexpr const char* kEntityName = "FitnessLesson";
    using CrEntity::CrEntity;

    // The exercise whose lessonId equals the id; empty when none.
    static FitnessLesson fitnessLessonById(const std::string& lessonId);
    // lessonId -> exercise over every exercise (a later duplicate wins).
    static std::map<std::string, FitnessLesson> fitnessLessonsWithIds();
    static bool clearAllLessons() { return clearAllObjects(); }

    std::int64_t videoId() const { return getInt("videoId"); }
    void setVideoId(std::int64_t v) { put("videoId", v); }
    bool light() const { return getBool("light"); }
    void setLight(bool v) { put("light", v); }
    RealtimeLesson realtimeLesson() const;
    void setRealtimeLesson(const RealtimeLesson& lesson);
    // The day plans that use this exercise.
    std::vector<PlannedFitnessLesson> plannedFitnessLesson() const;

    // Documents/video_<videoId>.mp4, Documents/sound_<soundId>.mp3, package icon_<iconId>.jpg and
    // i_<imageId>.jpg.
    std::string videoPath() const;
    std::string soundPath() const;
    std::string iconPath() const;
    std::string imagePath() const;
};
