// The workout builder and download-all over a package grown 100 times (scripts/grow_package):
// a zone switch of the catalogue, the steps of a chosen list of 200 entries, and download-all
// with every file already on the device (the presence check of each exercise's files).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/builder/builder/BaseExercisesViewController.h"
#include "app/builder/download/DownloadViewController.h"
#include "app/core/AppSettings.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/FitnessLesson.h"
#include "app/core/Model.h"
#include "app/core/TableLesson.h"
#include "app/core/WorkoutDatabase.h"
#include "app/look/MyNavigationController.h"
#include "app/workouts/DownloadFileManager.h"
#include "platform/base/Bundle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace {

// A home and a grown package, made once for the whole run.
struct GrownPackage {
    // The order matters: the package is grown and both environment variables are set before the
    // shared objects are reset, and the language is posted only once the model exists.
    GrownPackage() {
        std::string pattern = (fs::temp_directory_path() / "corvana-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        const fs::path package = root / "package";
        const std::string grow = std::string("'") + CORVANA_GROW_SCRIPT + "' '" +
                                 CORVANA_RESOURCES_DIR + "' '" + package.string() + "' 100";
        // Without the grown package the timings would describe other data, so the run ends here.
        if (std::system(grow.c_str()) != 0) std::abort();
        setenv("CORVANA_RESOURCES", package.c_str(), 1);
        setenv("CORVANA_HOME", (root / "home").c_str(), 1);
        fs::create_directories(root / "home");
        base::UserDefaults::resetStandard();
        DXULocalizationManager::resetShared();
        WorkoutDatabase::setShared(nullptr);
        ui::Device::current().setPhone(568);
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        MyNavigationController::setup();
    }
    // Runs at process exit, since the one instance is a static; the database is dropped before the
    // files under it go.
    ~GrownPackage() {
        WorkoutDatabase::setShared(nullptr);
        fs::remove_all(root);
    }
    // Holds both the package and the home, so one remove_all clears everything.
    fs::path root;
};

// Built on the first call, so the benchmarks call it ahead of their loops to keep the growing out
// of the timings.
GrownPackage& grown() {
    static GrownPackage package;
    return package;
}

void BM_CatalogueZoneSwitch(benchmark::State& state) {
    grown();
    auto screen = BaseExercisesViewController_iPhone::create("BaseExercisesViewController_iPhone");
    auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(MyNavigationController::create(screen));
    window->makeKeyAndVisible();
    std::uint32_t zone = 0;
    for (auto _ : state) {
        // Goes 1, 2, 0, 1 and so on, so each pass switches to a zone other than the one before.
        zone = (zone + 1) % 3;
        screen->updateLessonsWithCategory(zone);
        // Layout is forced inside the loop so that its cost counts as part of the switch.
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(screen->lessons().size());
    }
    // The count is that of the last zone shown, not of the whole catalogue.
    state.counters["lessons"] = static_cast<double>(screen->lessons().size());
}
BENCHMARK(BM_CatalogueZoneSwitch)->Unit(benchmark::kMillisecond);

void BM_StepsOf200Entries(benchmark::State& state) {
    grown();
    auto tables = TableLesson::allObjects();
    ChosenList list;
    for (std::size_t i = 0; i < 200; ++i) {
        // Strides of 37 spread the picks over the catalogue: with 505 tables, entry 13 takes 481
        // and entry 14 wraps to 518 % 505 = 13. No table repeats if there are at least 200 and
        // their number is not a multiple of 37.
        const auto& table = tables[(i * 37) % tables.size()];
        list.push_back(TableTimedLesson::tableTimedLessonWithTableLesson(table, 60));
    }
    for (auto _ : state) {
        auto workout = ViewAddedExercisesViewController::workoutForLessons(list);
        benchmark::DoNotOptimize(workout);
    }
}
BENCHMARK(BM_StepsOf200Entries)->Unit(benchmark::kMillisecond);

void BM_DownloadAllEveryFilePresent(benchmark::State& state) {
    grown();
    const fs::path media = CORVANA_CONTENT_MEDIA;
    auto all = FitnessLesson::allObjects();
    for (const auto& f : all) {
        // The library may call this function several times while it settles the iteration count;
        // skip_existing lets the later calls pass over files already there, where a plain copy
        // would throw.
        fs::copy_file(media / "sound_en.mp3", f.soundPath(), fs::copy_options::skip_existing);
        fs::copy_file(media / "video.mp4", f.videoPath(), fs::copy_options::skip_existing);
    }
    int done = 0;
    for (auto _ : state) {
        // Fetching the exercises and removing duplicates are timed along with the presence check.
        auto lessons = DownloadViewController::distinctLessons(FitnessLesson::allObjects());
        // The success callback counts into a local by reference, so it must not run after this
        // function returns; a failure ends the process.
        DownloadFileManager::sharedManager()->downloadFilesForLessons(
            lessons, [&done] { ++done; }, [] { std::abort(); });
    }
    state.counters["exercises"] = static_cast<double>(all.size());
    // Every pass must have reported success by now, with no run loop turned in between; otherwise
    // the timing would not cover the whole check.
    if (done != static_cast<int>(state.iterations())) std::abort();
}
BENCHMARK(BM_DownloadAllEveryFilePresent)->Unit(benchmark::kMillisecond);

}  // namespace
