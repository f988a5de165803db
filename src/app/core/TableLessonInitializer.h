#pragma once

#include <map>
#include <string>
#include <string_view>

class FitnessLesson;

// Reads the table file ("table_fit_<key>.json"): every complete row makes a TableLesson whose
// icon comes from its first listed exercise; a fifth cell, when present, is the table's category.
// Read after the exercise file. Does not save.
class TableLessonInitializer {
  public:
    static bool addFromJSON(std::string_view text);
    // The same with the stored exercises by id already at hand (`fitnessLessonsWithIds`).
    static bool addFromJSON(std::string_view text,
                            const std::map<std::string, FitnessLesson>& exercises);
};
