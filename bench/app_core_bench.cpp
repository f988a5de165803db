// The workout database's seeding: the very first launch's two fills from an empty home, and the
// rebuild after a language change.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/achievements/AchivementInitialization.h"
#include "app/core/AppSettings.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Model.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"

namespace {
// CORVANA_HOME names the new empty folder before the shared settings, localization and database
// are dropped, so what is built afterwards starts from that folder.
std::string freshHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvana-bench-XXXXXX").string();
    // mkdtemp fills in the X's in place, so dir points into pattern's buffer; the return copies it
    // to a string before pattern goes.
    char* dir = mkdtemp(pattern.data());
    setenv("CORVANA_HOME", dir, 1);
    base::UserDefaults::resetStandard();
    DXULocalizationManager::resetShared();
    WorkoutDatabase::setShared(nullptr);
    return dir;
}

// The language is stored before the notification goes out, so an observer that reads the setting
// already finds the new key.
void postLanguage(const char* key) {
    AppSettings::setCurrentLanguage(key);
    base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
}

void BM_FirstLaunchTwoFills(benchmark::State& state) {
    AchivementInitialization::install();
    Model::instance();
    for (auto _ : state) {
        state.PauseTiming();
        std::string home = freshHome();
        state.ResumeTiming();
        postLanguage("de_DE");              // the first fill
        AppSettings::setAppVersion("1.0");  // migration and reset
        state.PauseTiming();
        // The database is let go before its folder is deleted, with the clock paused for both.
        WorkoutDatabase::setShared(nullptr);
        std::filesystem::remove_all(home);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLaunchTwoFills)->Unit(benchmark::kMillisecond);

void BM_LanguageChangeRebuild(benchmark::State& state) {
    AchivementInitialization::install();
    Model::instance();
    std::string home = freshHome();
    // Posted before the loop, so the passes time changes only: en_US to ru_RU, then back, never
    // the same language twice running.
    postLanguage("en_US");
    bool russian = false;
    for (auto _ : state) {
        russian = !russian;
        postLanguage(russian ? "ru_RU" : "en_US");
    }
    WorkoutDatabase::setShared(nullptr);
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_LanguageChangeRebuild)->Unit(benchmark::kMillisecond);
}  // namespace
