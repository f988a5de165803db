#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace base {
class Value;
}
class FitnessLesson;

// Reads the workout file ("realtime_en_US.json"): rows of exactly 7 cells, each making a
// RealtimeLessonsGroup with its exercise and table slots; titles and descriptions come from the
// strings table "Realtime" of the language bundle in force. Does not save.
class RealTimeInicializer {
  public:
    static constexpr std::size_t kCellCount = 7;
    static constexpr const char* kStringsTable = "Realtime";
    static constexpr const char* kFileName = "realtime_en_US.json";

    static std::shared_ptr<RealTimeInicializer> shared();
    static bool addFromJSON(std::string_view text);
    // The same with the stored exercises by id already at hand (`fitnessLessonsWithIds`).
    static bool addFromJSON(std::string_view text,
                            const std::map<std::string, FitnessLesson>& exercises);
    // Gives every listed workout its title and description again, then saves.
    void resetDataWithLanguage(const std::string& language);
    // The "Data" / "#text" of the cell at the index of a row's cell array; none when the index is
    // out of range or the cell has no text.
    static std::optional<std::string> getDataForCell(std::size_t index, const base::Value& cells);
};
