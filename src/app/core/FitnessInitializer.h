#pragma once

#include <string_view>

// Reads the exercise file ("fit_<key>.json"): rows of exactly 8 cells, each making a
// FitnessLesson, its RealtimeLesson and one RealtimeLessonVideo. Does not save.
class FitnessInitializer {
  public:
    static constexpr std::size_t kCellCount = 8;
    // YES in every case.
    static bool addFromJSON(std::string_view text);
};
