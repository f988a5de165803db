#pragma once

#include <memory>
#include <string>

class AchievementSeeding;

// Fills the workout database from the packaged data files and rebuilds it after a language or
// version change. Main thread, synchronous.
class CoreDataInitializer {
  public:
    static constexpr const char* kFitnessFileFormat = "fit_%@.json";
    static constexpr const char* kTableFileFormat = "table_fit_%@.json";
    static constexpr const char* kRealtimeFile = "realtime_en_US.json";

    // Each returns whether its saves succeeded.
    // First fill: wipes the store (achievements too), loads the three files, creates the
    // achievements, saves.
    static bool initializeCoreData();
    // Rebuilds exercises, tables and workouts in the current language; relabels achievements.
    static bool resetCoreData();
    // Achievement migration, then the reset.
    static bool migrateCoreData();
    // Loads "fit_<key>.json", "table_fit_<key>.json" and "realtime_en_US.json", saving after each.
    static bool initializeFitnessWithLanguage(const std::string& language);
    // Whether the store holds the packaged workouts.
    static bool hasPackagedData();
    static void initializeAchievementsWithLanguage(const std::string& language);

    static void setAchievementSeeding(std::shared_ptr<AchievementSeeding> seeding);
    static std::shared_ptr<AchievementSeeding> achievementSeeding();

    // Unused helpers kept for the builder screens: "%.1f" rounding and the leading integer.
    static double str2Float(const std::string& text);
    static long long str2Int(const std::string& text);
};
