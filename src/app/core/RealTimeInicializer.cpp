/*
 * Turns the rows of the workout file into stored workouts and later refreshes their texts. The
 * import makes a group for a usable row, then a slot for each id in the row's two ";"-separated
 * lists, linking the slot where the id is known. Exercises and tables must therefore be stored
 * before the import runs. The text refresh matches rows to stored groups by the number in the
 * second cell and, unlike the import, saves the context itself.
 */
#include "app/core/RealTimeInicializer.h"

#include <map>

#include "app/core/CRFileUtils.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/FitnessLesson.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonInfo.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/RealtimeTableLesson.h"
#include "app/core/SpreadsheetReader.h"
#include "app/core/TableLesson.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"

namespace {
std::string realtimeText(const std::string& key) {
    return DXULocalizationManager::shared()->localizedStringForKey(
        key, RealTimeInicializer::kStringsTable);
}
}  // namespace

std::shared_ptr<RealTimeInicializer> RealTimeInicializer::shared() {
    static base::SharedSlot<RealTimeInicializer> slot;
    return slot.get();
}

bool RealTimeInicializer::addFromJSON(std::string_view text) {
    // A file without rows ends here, before the stored exercises are fetched. Reading the rows
    // again in the other overload is cheap, as the reader keeps those of recent texts.
    if (SpreadsheetReader::rows(text, "workout file")->empty()) return true;
    return addFromJSON(text, FitnessLesson::fitnessLessonsWithIds());
}

bool RealTimeInicializer::addFromJSON(std::string_view text,
                                      const std::map<std::string, FitnessLesson>& exercises) {
    auto rows = SpreadsheetReader::rows(text, "workout file");
    if (rows->empty()) return true;
    // One pass over the stored tables instead of a fetch per listed id.
    std::map<std::string, TableLesson> tables;
    // When two stored tables share a lessonId, the later one replaces the earlier.
    for (auto& table : TableLesson::allObjects()) tables[table.lessonId()] = table;
    int incomplete = 0;
    for (const auto& row : *rows) {
        if (row.size() != kCellCount) continue;
        // Past this check cells 1 to 6 hold text, so they can be dereferenced below. Cell 0 may
        // still lack text, and integerOf then gives category 0.
        if (!SpreadsheetReader::isComplete(row)) {
            ++incomplete;
            continue;
        }
        auto group = RealtimeLessonsGroup::createObject();
        if (!group) return true;
        group.setCategory(SpreadsheetReader::integerOf(row[0]));
        group.setGroupId(SpreadsheetReader::integerOf(row[1]));
        group.setBIsInCollection(true);
        group.setPreviewImageId(*row[2]);
        group.setTitle(realtimeText(*row[3]));
        group.setDescriptionText(realtimeText(*row[4]));
        group.setBIsOwn(false);
        group.setTime("7");

        auto lessonIds = base::text::split(*row[5], ";");
        for (std::size_t k = 0; k < lessonIds.size(); ++k) {
            auto slot = RealtimeLessonInfo::createObject();
            // The index is the position in the list and is set before the lookup, so an unknown id
            // keeps its place: for "a;x;b" with x unknown, slot 1 has no exercise or duration and
            // b still gets index 2.
            slot.setIndex(static_cast<std::int64_t>(k));
            slot.setRealtimeLessonsGroup(group);
            auto found = exercises.find(lessonIds[k]);
            if (found != exercises.end()) {
                slot.setRealtimeLesson(found->second.realtimeLesson());
                slot.setDuration(found->second.timeInSeconds());
            }
        }
        auto tableIds = base::text::split(*row[6], ";");
        for (std::size_t j = 0; j < tableIds.size(); ++j) {
            auto slot = RealtimeTableLesson::createObject();
            slot.setLessonIndex(static_cast<std::int64_t>(j));
            slot.setRealtimeGroup(group);
            if (auto found = tables.find(tableIds[j]); found != tables.end())
                slot.setTableLesson(found->second);
        }
    }
    if (incomplete > 0)
        LOG_WARNING("workout file: skipped {} row(s) with a cell without text", incomplete);
    return true;
}

// The argument is not read: the texts come from the strings the localization manager serves at the
// time of the call.
void RealTimeInicializer::resetDataWithLanguage(const std::string&) {
    auto text = base::readTextFile(CRFileUtils::resourcePath(kFileName));
    if (!text) return;
    auto rows = SpreadsheetReader::rows(text.value(), "workout file");
    for (const auto& row : *rows) {
        if (row.size() != kCellCount || !SpreadsheetReader::isComplete(row)) continue;
        auto group =
            RealtimeLessonsGroup::lessonsGroupByGroupId(SpreadsheetReader::integerOf(row[1]));
        if (!group) continue;
        group.setTitle(realtimeText(*row[3]));
        group.setDescriptionText(realtimeText(*row[4]));
    }
    WorkoutDatabase::shared()->saveContext();
}

std::optional<std::string> RealTimeInicializer::getDataForCell(std::size_t index,
                                                               const base::Value& cells) {
    const auto* list = cells.getArray();
    if (!list || index >= list->size()) return std::nullopt;
    const auto* data = (*list)[index].find("Data");
    const auto* text = data ? data->find("#text") : nullptr;
    // Only a string counts here. A bare number gives none, although SpreadsheetReader::rows would
    // turn it into text.
    if (!text || !text->isString()) return std::nullopt;
    return *text->getString();
}
