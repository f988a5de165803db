#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/CrManagedObject.h"

class FitnessLesson;
class PlannedTableLesson;

// A ready-made list of exercises; the table of one exercise has the id "n" + the exercise id
// without its side marks.
class TableLesson : public CrEntity<TableLesson> {
  public:
    static constexpr const char* kEntityName = "TableLesson";
    using CrEntity::CrEntity;

    static TableLesson tableLessonById(const std::string& lessonId);
    // "54al" and "54bl" -> "n54l".
    static std::string tableLessonIdForFitnessLessonId(const std::string& fitnessLessonId);
    static TableLesson tableLessonByFitnessLessonId(const std::string& fitnessLessonId);
    // The tables of a builder zone (0 upper body, 1 abdomen, 2 thighs; no others): by title when
    // needSort, else shuffled.
    static std::vector<TableLesson> tableLessonsByCategory(int category, bool needSort);
    static std::vector<TableLesson> tableLessonsByLight(bool light);
    // The tables of a category and lightness, shuffled.
    static std::vector<TableLesson> tableLessonsByCategoryNeedLight(int category, bool needLight);
    static bool clearAllLessons() { return clearAllObjects(); }

    std::string lessonId() const { return getString("lessonId"); }
    void setLessonId(const std::string& v) { put("lessonId", v); }
    std::string lessonTitle() const { return getString("lessonTitle"); }
    void setLessonTitle(const std::string& v) { put("lessonTitle", v); }
    std::string lessonFitnessIds() const { return getString("lessonFitnessIds"); }
    void setLessonFitnessIds(const std::string& v) { put("lessonFitnessIds", v); }
    std::int64_t lessonTimeInSec() const { return getInt("lessonTimeInSec"); }
    void setLessonTimeInSec(std::int64_t v) { put("lessonTimeInSec", v); }
    // Absent when the first listed exercise is unknown.
    std::optional<std::string> lessonIconId() const;
    void setLessonIconId(const std::optional<std::string>& v);
    std::optional<bool> lessonIconFlip() const;
    void setLessonIconFlip(std::optional<bool> v);
    bool lessonIsLight() const { return getBool("lessonIsLight"); }
    void setLessonIsLight(bool v) { put("lessonIsLight", v); }
    // The category as decimal text (the fifth cell of the table file); empty when absent.
    std::string category() const { return getString("category"); }
    void setCategory(const std::string& v) { put("category", v); }
    // The day plans that use this table.
    std::vector<PlannedTableLesson> plannedTableLesson() const;

    std::size_t fitnessLessonsCount() const;
    // The exercise of each listed id, in list order; unknown ids are left out.
    std::vector<FitnessLesson> fitnessLessonsInTableLesson() const;
    // Package icon_<lessonIconId>@2x.jpg
    std::string iconPath() const;
};
