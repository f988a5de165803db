/*
 * Turns a property list of workouts into stored groups with exercise and table slots. The file's
 * bytes are read and parsed, the known exercises and tables are gathered into maps by id, the old
 * own workouts are deleted, and the new ones are built and saved. The checks that can reject the
 * whole list come before the first delete, so a refused list leaves the store as it was. Nothing
 * is merged: each accepted list replaces all own workouts.
 */
#include "app/core/OwnRealtimeInitializer.h"

#include <map>

#include "app/core/CRFileUtils.h"
#include "app/core/FitnessLesson.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonInfo.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/RealtimeTableLesson.h"
#include "app/core/TableLesson.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/Plist.h"

namespace {

// The slots are reached through their group, so they are deleted first and the group last.
// realtimeLessonIds gives the slot records themselves, not ids. The exercises and tables that the
// slots point to are not deleted here.
void deleteOwnWorkouts() {
    for (auto& group : RealtimeLessonsGroup::allObjects()) {
        if (!group.bIsOwn()) continue;
        for (auto& slot : group.realtimeLessonIds()) CrManagedObject::deleteObject(slot);
        for (auto& slot : group.realtimeTableLessons()) CrManagedObject::deleteObject(slot);
        CrManagedObject::deleteObject(group);
    }
}

// A missing key and a value of another type both give an empty text, so a number in a text field
// is dropped, not converted.
std::string textOf(const base::Value& entry, const char* key) {
    const auto* v = entry.find(key);
    return v && v->isString() ? *v->getString() : std::string();
}

void makeWorkout(const base::Value& entry, const std::map<std::string, FitnessLesson>& exercises,
                 const std::map<std::string, TableLesson>& tables) {
    auto group = RealtimeLessonsGroup::createObject();
    if (!group) return;
    group.setGroupId(entry["groupId"].intValue());
    group.setCategory(entry["category"].intValue());
    group.setTitle(textOf(entry, "title"));
    group.setDescriptionText(textOf(entry, "descriptionText"));
    group.setPreviewImageId(textOf(entry, "previewImageId"));
    group.setTime(textOf(entry, "time"));
    // This flag is what lets deleteOwnWorkouts find the group when the next list replaces it.
    group.setBIsOwn(true);
    group.setBIsInCollection(false);

    // Counts only the entries that become slots: a dictionary, a stray text and another dictionary
    // get the indexes 0 and 1, with no gap.
    std::int64_t index = 0;
    if (const auto* lessons = entry["lessons"].getArray()) {
        for (const auto& lesson : *lessons) {
            if (!lesson.isDictionary()) continue;
            auto slot = RealtimeLessonInfo::createObject();
            slot.setIndex(index++);
            slot.setRealtimeLessonsGroup(group);
            // The list's own duration wins. With 45 in the list and 30 in the exercise the slot
            // gets 45; with none in the list it gets 30; with none and an unknown id it stays
            // unset.
            std::optional<std::int64_t> duration = lesson["duration"].getInteger();
            if (auto found = exercises.find(textOf(lesson, "id")); found != exercises.end()) {
                slot.setRealtimeLesson(found->second.realtimeLesson());
                if (!duration) duration = found->second.timeInSeconds();
            }
            slot.setDuration(duration);
        }
    }
    // Tables are numbered from 0 on their own, apart from the exercise slots.
    std::int64_t tableIndex = 0;
    if (const auto* ids = entry["tables"].getArray()) {
        for (const auto& id : *ids) {
            if (!id.isString()) continue;
            auto slot = RealtimeTableLesson::createObject();
            slot.setLessonIndex(tableIndex++);
            slot.setRealtimeGroup(group);
            // An unknown id still leaves its slot in place, so the tables after it keep their
            // positions.
            if (auto found = tables.find(*id.getString()); found != tables.end())
                slot.setTableLesson(found->second);
        }
    }
}

}  // namespace

bool OwnRealtimeInitializer::addFromPlist() {
    auto path = CRFileUtils::applicationHiddenDocumentsPath(kFileName);
    // Having no list is not treated as a failure: it returns before any warning.
    if (!CRFileUtils::fileExistsAtPath(path)) return false;
    // The application's own list: never a link, nor larger than such a list grows.
    auto bytes = base::readFile(path, base::FileLock::None, base::FileLinks::Refuse, 16 << 20);
    if (!bytes) {
        LOG_WARNING("own workouts: cannot read the list");
        return false;
    }
    return addFromPlistText(std::string(bytes->begin(), bytes->end()));
}

bool OwnRealtimeInitializer::addFromPlistText(const std::string& bytes) {
    auto list = base::parsePlist(std::string_view(bytes));
    if (!list || !list->isArray()) {
        LOG_WARNING("own workouts: the list is not an array of workouts; nothing changed");
        return false;
    }
    auto exercises = FitnessLesson::fitnessLessonsWithIds();
    std::map<std::string, TableLesson> tables;
    // If two tables share an id, the later one in the fetch replaces the earlier.
    for (auto& table : TableLesson::allObjects()) tables[table.lessonId()] = table;

    // An empty array is a valid list: it removes every own workout, adds none and still returns
    // true.
    deleteOwnWorkouts();
    int skipped = 0;
    for (const auto& entry : *list->getArray()) {
        if (!entry.isDictionary()) {
            ++skipped;
            continue;
        }
        makeWorkout(entry, exercises, tables);
    }
    if (skipped > 0)
        LOG_WARNING("own workouts: skipped {} entry(ies) that are not workouts", skipped);
    // The deletes and the new records go into the same save, after the last entry.
    WorkoutDatabase::shared()->saveContext();
    return true;
}
