/*
 * Turns the rows of the table file into stored TableLesson objects, taking the icon from a map of
 * exercises by id. The short overload fetches that map from the store and passes it on, so the
 * exercises must be there first.
 */
#include "app/core/TableLessonInitializer.h"

#include "app/core/FitnessLesson.h"
#include "app/core/SpreadsheetReader.h"
#include "app/core/TableLesson.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"

bool TableLessonInitializer::addFromJSON(std::string_view text) {
    // Checked first so that a file without rows does not cost a fetch of the exercises.
    if (SpreadsheetReader::rows(text, "table file")->empty()) return true;
    return addFromJSON(text, FitnessLesson::fitnessLessonsWithIds());
}

bool TableLessonInitializer::addFromJSON(std::string_view text,
                                         const std::map<std::string, FitnessLesson>& exercises) {
    auto rows = SpreadsheetReader::rows(text, "table file");
    if (rows->empty()) return true;
    int incomplete = 0;
    for (const auto& row : *rows) {
        if (row.empty()) continue;
        // Past this check the cells after the first have text, so the dereferences below need only
        // the size checks.
        if (!SpreadsheetReader::isComplete(row)) {
            ++incomplete;
            continue;
        }
        auto table = TableLesson::createObject();
        if (!table) return true;
        std::string id = SpreadsheetReader::textOf(row[0]);
        table.setLessonId(id);
        table.setLessonIsLight(id.find('l') != std::string::npos);
        if (row.size() > 1) table.setLessonTitle(*row[1]);
        if (row.size() > 2) {
            table.setLessonFitnessIds(*row[2]);
            auto ids = base::text::split(*row[2], ";");
            // For "54al;12" the icon is that of "54al"; if that id is unknown the icon fields stay
            // unset, even when "12" is known.
            auto found = ids.empty() ? exercises.end() : exercises.find(ids.front());
            if (found != exercises.end()) {
                table.setLessonIconId(found->second.iconId());
                table.setLessonIconFlip(found->second.iconFlip());
            }
        }
        if (row.size() > 3) table.setLessonTimeInSec(SpreadsheetReader::integerOf(row[3]));
        if (row.size() > 4) table.setCategory(*row[4]);
    }
    if (incomplete > 0)
        LOG_WARNING("table file: skipped {} row(s) with a cell without text", incomplete);
    return true;
}
