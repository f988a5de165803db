#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"

// One home tile as the catalogue last listed it: enough to draw it. The more-apps and
// coming-soon tiles keep their number alone.
struct KeptWorkout {
    std::uint32_t groupId = 0;
    std::string title;
    std::string pictureId;
    bool operator==(const KeptWorkout&) const = default;
};

// The home's workout tiles as the catalogue last listed them, kept in a small file of the caches
// folder: a later launch draws the tiles from it without opening the workout store, which opens
// once the first screen is up. A cache: a missing or damaged file is no list.
class KeptWorkoutList {
  public:
    static constexpr const char* kFileName = "HomeWorkouts.json";
    static constexpr std::size_t kMaxWorkouts = 256;
    static constexpr std::uint64_t kMaxBytes = 128 * 1024;
    static constexpr std::size_t kMaxTitleBytes = 1024;
    static constexpr std::size_t kMaxPictureIdBytes = 64;

    static std::string path();  // <caches>/HomeWorkouts.json
    // The list in the file; none when it is missing, damaged or not the user's own file.
    static std::optional<std::vector<KeptWorkout>> read();
    // Writes the list; a list that could not be read back (a picture id that is no plain name)
    // removes the file instead, so that no older list is shown.
    static base::Status write(const std::vector<KeptWorkout>& workouts);

    // The file's text and back; a text that is not such a list is none.
    static std::optional<std::vector<KeptWorkout>> parse(std::string_view text);
    static std::string text(const std::vector<KeptWorkout>& workouts);
    static bool isKeepable(const KeptWorkout& workout);
};
