/*
 * Fills the workout database from the packaged JSON files and coordinates the achievements kept in
 * the same store. A first set-up clears everything and creates both parts; a reset replaces the
 * fitness records but has the achievements merely relabelled; a migration updates the achievements
 * and then resets. All three go through initializeFitnessWithLanguage, which loads exercises first
 * because tables and workouts refer to them by id. The achievements part is optional and skipped
 * when none is installed.
 */
#include "app/core/CoreDataInitializer.h"

#include <cstdio>
#include <cstdlib>

#include "app/core/AchievementSeeding.h"
#include "app/core/AppSettings.h"
#include "app/core/CRFileUtils.h"
#include "app/core/FitnessInitializer.h"
#include "app/core/FitnessLesson.h"
#include "app/core/Model.h"
#include "app/core/RealTimeInicializer.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/TableLessonInitializer.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/Memory.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"

namespace {
// Installed by the achievements library at launch.
base::SharedSlot<AchievementSeeding>& seedingSlot() {
    // Starts out null, so peek returns an empty pointer until an implementation is installed, and
    // the callers test for that.
    static base::SharedSlot<AchievementSeeding> slot(nullptr);
    return slot;
}

std::string readResource(const std::string& name) {
    auto text = base::readTextFile(CRFileUtils::resourcePath(name));
    if (!text) {
        LOG_WARNING("data file {} not loaded: {}", name, text.error().description());
        // An unreadable file becomes empty text, so the seeding carries on with the remaining
        // files.
        return {};
    }
    return text.value();
}
}  // namespace

void CoreDataInitializer::setAchievementSeeding(std::shared_ptr<AchievementSeeding> seeding) {
    seedingSlot().set(std::move(seeding));
}

std::shared_ptr<AchievementSeeding> CoreDataInitializer::achievementSeeding() {
    return seedingSlot().peek();
}

bool CoreDataInitializer::initializeCoreData() {
    auto app = WorkoutDatabase::shared();
    // Clearing comes first, or the new records would be added beside the old ones.
    app->clearAllData();
    std::string language = AppSettings::currentLanguage().value_or("");
    bool saved = initializeFitnessWithLanguage(language);
    initializeAchievementsWithLanguage(language);
    // Stores the new achievements as well, since their initDataWithLanguage does not save. The
    // call stands left of && so that it runs even when an earlier save failed.
    return app->saveContext() && saved;
}

bool CoreDataInitializer::resetCoreData() {
    std::string language = AppSettings::currentLanguage().value_or("");
    // Removes the fitness data alone, not the whole store, which lets achievement progress survive
    // a change of language.
    Model::instance()->clearFitnessData();
    bool saved = initializeFitnessWithLanguage(language);
    if (auto seeding = achievementSeeding()) seeding->resetDataWithLanguage(language);
    return WorkoutDatabase::shared()->saveContext() && saved;
}

bool CoreDataInitializer::migrateCoreData() {
    // Runs before the reset, so that items added by the migration are relabelled along with the
    // rest.
    if (auto seeding = achievementSeeding()) seeding->migrateData();
    return resetCoreData();
}

bool CoreDataInitializer::hasPackagedData() {
    return CrManagedObject::hasObjects(RealtimeLessonsGroup::kEntityName);
}

bool CoreDataInitializer::initializeFitnessWithLanguage(const std::string& language) {
    auto app = WorkoutDatabase::shared();
    // The key names files in the package; one that could leave it names nothing.
    bool usable =
        language.find('/') == std::string::npos && language.find("..") == std::string::npos;
    if (!usable) LOG_WARNING("language key {} names no data file", language);
    // For the key "en" the files are fit_en.json and table_fit_en.json. An unusable key leaves
    // both texts empty, yet the workouts still load, as their file name does not depend on the
    // language.
    std::string exercises = usable ? readResource("fit_" + language + ".json") : std::string();
    std::string tables = usable ? readResource("table_fit_" + language + ".json") : std::string();
    std::string workouts = readResource(kRealtimeFile);
    // The records take about a dozen times the files' text: map that room in one go.
    base::memory::populateHeap(12 * (exercises.size() + tables.size() + workouts.size()));
    FitnessInitializer::addFromJSON(exercises);
    // A failed save does not stop the later stages; it is remembered and makes the final result
    // false.
    bool saved = app->saveContext();
    // The tables and the workouts look their exercises up by id: one fetch serves both.
    auto exercisesById = FitnessLesson::fitnessLessonsWithIds();
    TableLessonInitializer::addFromJSON(tables, exercisesById);
    saved = app->saveContext() && saved;
    RealTimeInicializer::addFromJSON(workouts, exercisesById);
    return app->saveContext() && saved;
}

void CoreDataInitializer::initializeAchievementsWithLanguage(const std::string& language) {
    if (auto seeding = achievementSeeding()) seeding->initDataWithLanguage(language);
}

double CoreDataInitializer::str2Float(const std::string& text) {
    char buffer[64];
    // Rounds to one decimal by way of text: "7.26" prints as "7.3" and is read back as 7.3. Both
    // conversions use the same C locale, so the decimal separator matches.
    std::snprintf(buffer, sizeof buffer, "%.1f", base::text::floatValue(text));
    return std::strtod(buffer, nullptr);
}

long long CoreDataInitializer::str2Int(const std::string& text) {
    return base::text::intValue(text);
}
