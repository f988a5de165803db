#pragma once

#include <string>
#include <string_view>

// Reads the exercise file ("fit_<key>.json"): rows of exactly 8 cells, each making a
// FitnessLesson, its RealtimeLesson and one RealtimeLessonVideo. Does not save.
class FitnessInitializer {
  public:
    static constexpr std::size_t kCellCount = 8;
    // YES in every case.
    static bool addFromJSON(std::string_view text);
    // Appends the text to a file of the Documents folder, creating it when missing. The name must
    // be a plain file name (no folder, not "." or ".."); anything else is refused and logged.
    // YES when the text was written.
    static bool writeToFile(const std::string& fileName, const std::string& field);
};
