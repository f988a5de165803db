#pragma once

#include <string>

// What the database seeding asks of the achievements that live in the same store. The
// achievements library installs its implementation (CoreDataInitializer::setAchievementSeeding);
// without one the seeding leaves achievements alone.
class AchievementSeeding {
  public:
    virtual ~AchievementSeeding() = default;
    // Creates every section and item with fresh progress; does not save.
    virtual void initDataWithLanguage(const std::string& language) = 0;
    // Relabels sections and items in the language bundle in force; keeps progress; saves.
    virtual void resetDataWithLanguage(const std::string& language) = 0;
    // Brings the stored achievements up to the packaged list; saves.
    virtual void migrateData() = 0;
};
