// The workout player on the manual clock: a whole workout with its pause screens, and one frame
// of the player drawn to PNG.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/AppSettings.h"
#include "app/core/CRFileUtils.h"
#include "app/core/Model.h"
#include "app/core/RealtimeLesson.h"
#include "app/look/MyNavigationController.h"
#include "app/workouts/RealtimeLessonsGroupViewController.h"
#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/SoundLog.h"
#include "platform/ui/Device.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

namespace {

namespace fs = std::filesystem;

// The first workout of the package: twelve exercises, the last one in two sides.
const std::vector<std::string> kWorkout = {"1", "2", "3",  "4",  "5",   "6",  "7",
                                           "8", "9", "10", "11", "12a", "12b"};
constexpr std::uint64_t kStepSeconds = 30;

class EndCounter : public RealtimeLessonsViewControllerDelegate {
  public:
    void onEndedWorkout(const RealtimeLessonsGroup&, std::int32_t) override { ++ended; }
    int ended = 0;
};

// One home for the whole program: the package's database filled once, a video file for every
// exercise, and a window with a navigation stack to push players on.
struct Setup {
    Setup() {
        std::string pattern = (fs::temp_directory_path() / "corvana-bench-XXXXXX").string();
        if (char* dir = mkdtemp(pattern.data())) home = dir;
        setenv("CORVANA_HOME", home.c_str(), 1);
        setenv("CORVANA_LOG_SYSLOG", "0", 0);
        base::Clock::setCurrent(
            std::make_shared<base::ManualClock>(base::Time::fromSeconds(1768471200)));
        base::RunLoop::main();
        media::PlayerItem::setLoadsOnMainLoop(true);
        ui::Device::current().setPhone(568);
        MyNavigationController::setup();

        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);

        std::string docs = CRFileUtils::documentsDirectory();
        fs::create_directories(docs);
        for (const auto& id : kWorkout) {
            RealtimeLesson lesson = RealtimeLesson::lessonById(id);
            if (!lesson) continue;
            for (auto videoId : lesson.videoIds()) {
                fs::path to = fs::path(docs) / ("video_" + std::to_string(videoId) + ".mp4");
                std::error_code ec;
                if (!fs::exists(to)) fs::copy_file(CORVANA_BENCH_VIDEO, to, ec);
            }
            steps.emplace_back(lesson, kStepSeconds);
        }

        window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
        nav = MyNavigationController::create(std::make_shared<ui::ViewController>());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    ~Setup() {
        std::error_code ec;
        if (!home.empty()) fs::remove_all(home, ec);
    }

    std::shared_ptr<RealtimeLessonsGroupViewController> push() {
        auto result = RealtimeLessonsGroupViewController::playerForDevice(steps);
        if (!result) return nullptr;
        auto player = *result;
        player->setChangeLightMode(false);
        player->setTempo(2);
        player->setDelegate(delegate);
        nav->pushViewController(player, false);
        return player;
    }

    std::string home;
    std::vector<RealtimeTimedLesson> steps;
    std::shared_ptr<EndCounter> delegate = std::make_shared<EndCounter>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MyNavigationController> nav;
};

Setup& setup() {
    static Setup s;
    return s;
}

// A player pushed and past its first pause screen, playing its first step. The pause screen
// comes once the previous player has left, so it is waited for rather than expected at once.
std::shared_ptr<RealtimeLessonsGroupViewController> pushPlaying(Setup& s) {
    auto player = s.push();
    if (!player) return nullptr;
    for (int i = 0; i < 100 && !player->lessonInfoViewController(); ++i)
        ui::TestDriver::advance(0.1);
    auto pause = player->lessonInfoViewController();
    if (!pause) return nullptr;
    pause->didClose();
    ui::TestDriver::advance(2.4);
    return player;
}

// A whole workout: every pause screen counts down, every step runs out, until the player ends.
void BM_WholeWorkoutWithPauseScreens(benchmark::State& state) {
    auto& s = setup();
    if (s.steps.size() != kWorkout.size()) {
        state.SkipWithError("the package's workout is missing exercises");
        return;
    }
    for (auto _ : state) {
        int before = s.delegate->ended;
        auto player = s.push();
        if (!player) {
            state.SkipWithError("the workout was refused");
            return;
        }
        int seconds = 0;
        for (; seconds < 2000 && s.delegate->ended == before; ++seconds)
            ui::TestDriver::advance(1.0);
        if (s.delegate->ended == before) {
            state.SkipWithError("the workout did not end");
            return;
        }
        ui::TestDriver::advance(1.0);  // the pop
        state.counters["played_s"] = seconds;
        media::SoundLog::shared().clear();
    }
}
BENCHMARK(BM_WholeWorkoutWithPauseScreens)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One player frame (countdown, title, dots) drawn and written as PNG.
void BM_PlayerFrameToPng(benchmark::State& state) {
    auto& s = setup();
    auto player = pushPlaying(s);
    if (!player) {
        state.SkipWithError("the workout was refused or its pause screen did not come");
        return;
    }
    std::string png = (fs::path(s.home) / "frame.png").string();
    ui::TestDriver driver;
    for (auto _ : state) {
        if (!driver.screenshot(png)) {
            state.SkipWithError("the frame could not be written");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(png));
    player->leftButtonPressed(nullptr);
    ui::TestDriver::advance(1.0);
}
BENCHMARK(BM_PlayerFrameToPng)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same frame split in its two halves: drawing the view tree, and encoding the bitmap as PNG.
void BM_PlayerFrameParts(benchmark::State& state) {
    auto& s = setup();
    auto player = pushPlaying(s);
    if (!player) {
        state.SkipWithError("the workout was refused or its pause screen did not come");
        return;
    }
    ui::TestDriver driver;
    auto frame = driver.screenshot();
    for (auto _ : state) {
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(driver.screenshot());
        else
            benchmark::DoNotOptimize(frame->pngData());
    }
    state.SetLabel(state.range(0) == 0 ? "draw" : "encode");
    player->leftButtonPressed(nullptr);
    ui::TestDriver::advance(1.0);
}
BENCHMARK(BM_PlayerFrameParts)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
