// A language change from the language screen: the tap, the bundle switch, the workout database
// rebuild and the relocalizing, to the options screen drawn again in the new language. With the
// packaged data (goal: under 80 ms) and with it grown 100x by scripts/grow_package (under 1 s).
#include <benchmark/benchmark.h>

#include "ManualClockMain.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/AppSettings.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Model.h"
#include "app/core/WorkoutDatabase.h"
#include "app/look/MyNavigationController.h"
#include "app/shell/options/LanguageViewController.h"
#include "app/shell/options/OptionsViewController.h"
#include "platform/base/Bundle.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Device.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SlideOutViewController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace {

// A fresh temporary home with the shared settings, localization and workout database reset, so
// that each run starts without state kept from the previous one. The directory is deleted with the
// object.
struct Home {
    Home() {
        std::string pattern = (fs::temp_directory_path() / "corvana-shell-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
        setenv("CORVANA_HOME", path.c_str(), 1);
        base::UserDefaults::resetStandard();
        DXULocalizationManager::resetShared();
        WorkoutDatabase::setShared(nullptr);
    }
    ~Home() { fs::remove_all(path); }
    std::string path;
};

// The package grown 100x, made once per run.
const fs::path& grownPackage() {
    // Constructing this also points CORVANA_HOME at the scratch folder, so the first call has to
    // come before `changeLanguages` makes its own Home. Being static, it keeps the grown copy on
    // disk until the program exits.
    static Home scratch;
    static fs::path grown = [] {
        fs::path dest = fs::path(scratch.path) / "grown";
        std::string command = std::string("'") + CORVANA_GROW_SCRIPT + "' '" +
                              CORVANA_RESOURCES_DIR + "' '" + dest.string() + "' 100";
        // A failed script gives an empty path, which the caller checks before using it as a
        // bundle.
        return std::system(command.c_str()) == 0 ? dest : fs::path();
    }();
    return grown;
}

void settle() {
    base::RunLoop::main().advance(1);
}

// Shared body of both benchmarks. The caller sets the main bundle first, because the model and the
// first language are set up here.
void changeLanguages(benchmark::State& state) {
    // Declared first so that it is destroyed last: the screens below are released before their
    // home directory is removed.
    Home home;
    ui::Device::current().setPhone(568);
    Model::instance();
    // Starting in English makes the first timed tap, on "Español", a real change.
    AppSettings::setCurrentLanguage("en_US");
    base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);

    auto options = OptionsViewController_iPhone::create();
    auto nav = MyNavigationController::create(options);
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(
        std::make_shared<ui::SlideOutViewController>(std::make_shared<ui::ViewController>(), nav));
    window->makeKeyAndVisible();
    settle();

    bool spanish = false;
    for (auto _ : state) {
        // Pushing the language screen is preparation and stays out of the measured time.
        state.PauseTiming();
        nav->pushViewController(LanguageViewController_iPhone::create(), false);
        settle();
        auto language = std::dynamic_pointer_cast<LanguageViewController>(nav->topViewController());
        // Flipped on each pass so that every tap picks the other language: Spanish on the first,
        // English on the second, and so on.
        spanish = !spanish;
        state.ResumeTiming();
        if (!ui::TestDriver().tap(std::string(spanish ? "Español" : "English"))) {
            state.SkipWithError("no language row");
            // Leaves the loop rather than the function, so the window is still released below.
            break;
        }
        settle();
        language->leftButtonPressed(nullptr);
        settle();
        // Drawing the window is inside the timed part, so the result runs up to the finished
        // picture and not just to the end of the relocalizing.
        auto image = ui::Renderer::render(window, 1);
        benchmark::DoNotOptimize(image);
    }
    window.reset();
    settle();
}

void BM_LanguageChangeToOptionsRedrawn(benchmark::State& state) {
    base::Bundle::setMain(nullptr);
    changeLanguages(state);
}
// An even count gives as many changes to Spanish as to English, ten each here and three each in
// the grown run.
BENCHMARK(BM_LanguageChangeToOptionsRedrawn)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LanguageChangeToOptionsRedrawnGrown100x(benchmark::State& state) {
    if (grownPackage().empty()) {
        state.SkipWithError("scripts/grow_package failed");
        return;
    }
    base::Bundle::setMain(base::Bundle::atPath(grownPackage().string()));
    changeLanguages(state);
    // The main bundle is process-wide, so it is put back for whatever runs next.
    base::Bundle::setMain(nullptr);
}
BENCHMARK(BM_LanguageChangeToOptionsRedrawnGrown100x)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
