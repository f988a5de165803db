/*
 * Keeps a list of workout tiles as JSON in the caches folder and reads it back at a later launch.
 * `write` checks the list and passes it through `text` to the file; `read` takes the file through
 * `parse`, which builds each tile with `workoutOf`. Both directions apply `isKeepable`, so a tile
 * refused on reading is refused on writing too. The list stands or falls as a whole: one bad tile
 * makes it no list.
 */
#include "app/workouts/KeptWorkoutList.h"

#include <algorithm>
#include <limits>

#include "app/core/KeptFile.h"
#include "app/workouts/WorkoutInfo.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"

namespace {
constexpr const char* kWorkoutsKey = "workouts";
constexpr const char* kIdKey = "id";
constexpr const char* kTitleKey = "title";
constexpr const char* kPictureKey = "picture";

bool isSpecial(std::uint32_t groupId) {
    return groupId == WorkoutInfo::kMoreAppsId || groupId == WorkoutInfo::kComingSoonId;
}

// A picture id names a packaged picture file: letters, digits, '_' and '-' only.
bool isPlainPictureId(std::string_view id) {
    // Neither '.' nor '/' gets through, so an id from the file cannot point into another folder.
    // The empty id is refused as well, as `all_of` alone would accept it.
    return !id.empty() && id.size() <= KeptWorkoutList::kMaxPictureIdBytes &&
           std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
           });
}

std::optional<KeptWorkout> workoutOf(const base::Value& entry) {
    const base::Value* id = entry.find(kIdKey);
    if (!id || !id->isInteger()) return std::nullopt;
    const std::int64_t groupId = *id->getInteger();
    // Checked before the cast to 32 bits: 4294967296 would otherwise wrap to 0, and a negative
    // number would turn into a large valid-looking id.
    if (groupId <= 0 || groupId > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    KeptWorkout workout{static_cast<std::uint32_t>(groupId), {}, {}};
    // These tiles need no title or picture; whatever the entry holds for them is ignored.
    if (isSpecial(workout.groupId)) return workout;
    const base::Value* title = entry.find(kTitleKey);
    const base::Value* picture = entry.find(kPictureKey);
    if (!title || !title->isString() || !picture || !picture->isString()) return std::nullopt;
    workout.title = *title->getString();
    workout.pictureId = *picture->getString();
    if (!KeptWorkoutList::isKeepable(workout)) return std::nullopt;
    return workout;
}
}  // namespace

std::string KeptWorkoutList::path() {
    return base::files::join(base::files::cachesPath(), kFileName);
}

bool KeptWorkoutList::isKeepable(const KeptWorkout& workout) {
    // Zero is the default of a `KeptWorkout` that was never filled in, and `workoutOf` refuses it
    // too.
    if (workout.groupId == 0) return false;
    if (isSpecial(workout.groupId)) return true;
    return workout.title.size() <= kMaxTitleBytes && isPlainPictureId(workout.pictureId);
}

std::optional<std::vector<KeptWorkout>> KeptWorkoutList::parse(std::string_view text) {
    auto value = base::parseJson(text);
    if (!value.ok() || !value->getDictionary()) return std::nullopt;
    const base::Value* list = value->find(kWorkoutsKey);
    // The count is tested before anything is reserved or parsed, so an oversized list costs no
    // further work.
    if (!list || !list->getArray() || list->getArray()->size() > kMaxWorkouts) return std::nullopt;
    std::vector<KeptWorkout> out;
    out.reserve(list->getArray()->size());
    for (const base::Value& entry : *list->getArray()) {
        auto workout = workoutOf(entry);
        // A partial list would show a home with tiles missing, so one bad entry drops them all.
        // Order and duplicates are kept as they stand.
        if (!workout) return std::nullopt;
        out.push_back(std::move(*workout));
    }
    return out;
}

std::string KeptWorkoutList::text(const std::vector<KeptWorkout>& workouts) {
    base::Array list;
    list.reserve(workouts.size());
    for (const auto& w : workouts) {
        base::Dictionary entry{{kIdKey, std::int64_t(w.groupId)}};
        // Mirrors `workoutOf`: a special tile is written as its id alone, so a title set on it
        // does not survive the round trip.
        if (!isSpecial(w.groupId)) {
            entry[kTitleKey] = w.title;
            entry[kPictureKey] = w.pictureId;
        }
        list.push_back(std::move(entry));
    }
    return base::toJson(base::Dictionary{{kWorkoutsKey, std::move(list)}});
}

std::optional<std::vector<KeptWorkout>> KeptWorkoutList::read() {
    auto text = keptfile::read(path(), kMaxBytes, "home workouts");
    if (!text) return std::nullopt;
    auto list = parse(*text);
    if (!list) LOG_WARNING("home workouts: the kept list is damaged and not used");
    return list;
}

base::Status KeptWorkoutList::write(const std::vector<KeptWorkout>& workouts) {
    // An empty list passes and is written as an empty array. 257 tiles are one too many and take
    // the removal path below.
    const bool keepable = workouts.size() <= kMaxWorkouts &&
                          std::all_of(workouts.begin(), workouts.end(), &isKeepable);
    if (keepable) return keptfile::write(path(), text(workouts));
    // If the old file cannot be removed, that error is returned in place of the one about the
    // tile, because the outdated list is then still there.
    if (auto removed = keptfile::remove(path()); !removed) return removed;
    return base::Error::withDescription(base::kBaseErrorDomain, base::kUnsupportedValueError,
                                        "the list has a tile that cannot be kept");
}
