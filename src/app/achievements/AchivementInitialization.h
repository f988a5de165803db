#pragma once

#include <string>

#include "platform/base/Value.h"

// Fills, relabels and migrates the achievement store from the packaged list
// "achivements_en_US.plist"; texts come from the strings table "Achievements" of the language
// bundle in force.
class AchivementInitialization {
  public:
    static constexpr const char* kListFileName = "achivements_en_US.plist";
    static constexpr const char* kStringsTable = "Achievements";

    // Makes the database seeding call these (start-up does it before the first fill).
    static void install();

    // Creates every section and item with fresh progress; saves nothing.
    static void initDataWithLanguage(const std::string& language);
    // Relabels every section and item; progress stays; saves after each section.
    static void resetDataWithLanguage(const std::string& language);
    // Brings every section up to the list by achivementID: relabels, takes the listed targets,
    // adds new items, drops unlisted ones; progress, dates and reached flags stay. Saves once.
    static void migrateData();

    static void resetDataInSectionWithId(int sectionId, const base::Value& params);
    static void clearDataInSectionWithId(int sectionId);
    static void setDataForSectionTimedSectionWithParams(const base::Value& params);
    static void setDataForSectionCycledSectionWithParams(const base::Value& params);
    static void setDataForSectionDaysSectionWithParams(const base::Value& params);

    // The list's section entries; empty when the file is missing or of the wrong shape.
    static base::Array sectionEntries();
};
