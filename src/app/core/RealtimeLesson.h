#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/CrManagedObject.h"

class FitnessLesson;
class RealtimeLessonVideo;

// An exercise as the workouts refer to it, with its video records.
class RealtimeLesson : public CrEntity<RealtimeLesson> {
  public:
    static constexpr const char* kEntityName = "RealtimeLesson";
    using CrEntity::CrEntity;

    static RealtimeLesson lessonById(const std::string& id);
    static bool clearAllLessons() { return clearAllObjects(); }

    std::string id() const { return getString("id"); }
    void setId(const std::string& v) { put("id", v); }
    std::string title() const { return getString("title"); }
    void setTitle(const std::string& v) { put("title", v); }
    std::vector<RealtimeLessonVideo> videos() const;
    void addVideosObject(const RealtimeLessonVideo& video);
    FitnessLesson fitnessLesson() const;

    // The video paths sorted as text.
    std::vector<std::string> videoPathes() const;
    // The video ids sorted ascending.
    std::vector<std::int64_t> videoIds() const;
};
