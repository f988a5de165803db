#pragma once

#include <string>

// Rebuilds the user's own workouts (bIsOwn YES) from "ownWorkouts.plist" in the hidden documents
// folder. The list is an array of workout dictionaries:
//   groupId, category (integers), title, descriptionText, previewImageId, time (texts),
//   lessons: [{id: exercise id, duration: seconds}], tables: [table id, ...]
// An entry's missing duration takes the exercise's standard duration; unknown ids make slots
// without an exercise or table, as the packaged workouts do.
class OwnRealtimeInitializer {
  public:
    static constexpr const char* kFileName = "ownWorkouts.plist";

    // Replaces every own workout with the list's, then saves. A missing file or one of the wrong
    // shape changes nothing (logged once); entries that are not dictionaries are skipped.
    // YES when the list was read.
    static bool addFromPlist();
    // The same from a list already read (used by addFromPlist).
    static bool addFromPlistText(const std::string& bytes);
};
