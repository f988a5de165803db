/*
 * Turns exercise rows into linked database records and, separately, appends text to files in the
 * Documents folder. A row passes a size check and a completeness check before three records are
 * created, so the cells can then be read without further tests. The lesson and its realtime lesson
 * share the id and title, and the lesson and the video share the video id.
 */
#include "app/core/FitnessInitializer.h"

#include "app/core/CRFileUtils.h"
#include "app/core/FitnessLesson.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonVideo.h"
#include "app/core/SpreadsheetReader.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"

bool FitnessInitializer::addFromJSON(std::string_view text) {
    int incomplete = 0;
    auto rows = SpreadsheetReader::rows(text, "exercise file");
    for (const auto& row : *rows) {
        // Rows of another length are dropped silently; the warning after the loop counts just the
        // rows of the right length that lack text.
        if (row.size() != kCellCount) continue;
        // Records are made only for a complete row, so a short row leaves nothing behind.
        if (!SpreadsheetReader::isComplete(row)) {
            ++incomplete;
            continue;
        }
        auto lesson = FitnessLesson::createObject();
        auto realtime = RealtimeLesson::createObject();
        auto video = RealtimeLessonVideo::createObject();
        if (!lesson || !realtime || !video) return true;  // no database

        std::string id = SpreadsheetReader::textOf(row[0]);
        lesson.setSubTitle("");
        lesson.setLessonId(id);
        realtime.setId(id);
        // A lowercase "l" anywhere in the id marks the light variant, so "12l" is light and "12"
        // is not.
        lesson.setLight(id.find('l') != std::string::npos);
        std::string title = *row[1];
        lesson.setTitle(title);
        realtime.setTitle(title);
        lesson.setTimeInSeconds(SpreadsheetReader::integerOf(row[2]));
        std::string icon = *row[3];
        // A cell "7 flip" is stored as icon id "7" with the flip flag set. The mark has to go
        // because the icon id becomes part of a file name.
        bool flip = icon.find("flip") != std::string::npos;
        if (flip) icon = base::text::replaceAll(icon, " flip", "");
        lesson.setIconId(icon);
        lesson.setIconFlip(flip);
        lesson.setImageId(SpreadsheetReader::integerOf(row[4]));
        lesson.setImageFlip(false);
        lesson.setSoundId(SpreadsheetReader::integerOf(row[5]));
        auto videoId = SpreadsheetReader::integerOf(row[6]);
        lesson.setVideoId(videoId);
        video.setVideoId(videoId);
        realtime.addVideosObject(video);
        lesson.setDescriptionText(*row[7]);
        lesson.setRealtimeLesson(realtime);
    }
    if (incomplete > 0)
        LOG_WARNING("exercise file: skipped {} row(s) with a cell without text", incomplete);
    return true;
}

bool FitnessInitializer::writeToFile(const std::string& fileName, const std::string& field) {
    // A caller's name never reaches outside the Documents folder.
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find('/') != std::string::npos || fileName.find('\0') != std::string::npos) {
        LOG_WARNING("exercise writer: refused a file name that is not a plain name");
        return false;
    }
    // Text is added at the end of the file, so repeated calls build it up piece by piece.
    if (!base::appendToFile(CRFileUtils::documentPath(fileName), field)) {
        LOG_WARNING("exercise writer: cannot append to {}", fileName);
        return false;
    }
    return true;
}
