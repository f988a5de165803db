// The profile grid taking 20 pages of 12 photos one after another: the first page shown whole,
// then 19 appended as paging brings them; each append merges the page into the grid, lays the
// grid out and lets its insertion end (goal: each append under 5 ms of processor time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "ManualClockMain.h"
#include "platform/store/Context.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSPhoto.h"
#include "social/frame/QVSocialCustomization.h"
#include "social/screens/QVSUserViewController.h"

namespace {

constexpr int kPages = 20;
constexpr int kPageSize = 12;

void setUpStore() {
    static bool done = [] {
        auto home = std::filesystem::temp_directory_path() / "profile_bench";
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("CORVANA_HOME", home.c_str(), 1);
        ui::Device::current().setPhone(568);
        if (!QVSCoreData::setup().ok()) std::abort();
        QVSocialCustomization::customization();  // the social styles
        return true;
    }();
    (void)done;
}

std::vector<std::vector<QVSPhoto>> pages() {
    auto ctx = QVSCoreData::socialDefaultContext();
    auto owner = ctx->insert("QVSUser");
    (void)owner->set("userId", 4);
    (void)owner->set("name", "Dana Cruz");
    std::vector<std::vector<QVSPhoto>> out(kPages);
    for (int i = 0; i < kPages * kPageSize; ++i) {
        auto photo = ctx->insert("QVSPhoto");
        (void)photo->set("photoId", 30000 + i);
        (void)photo->set("fromId", std::to_string(30000 + i));
        (void)photo->set("createdAt", 1768470000 - i * 60);
        (void)photo->setRelated("user", owner);
        out[std::size_t(i / kPageSize)].emplace_back(photo);
    }
    return out;
}

// The profile without the server: a merge's refetch of the photos on screen is left out.
struct Profile : QVSUserViewController {
    void viewWillAppear(bool animated) override {
        QVSPhotosViewController::viewWillAppear(animated);
    }
    void photoUpdated(const QVSPhoto&) override {}
};

// This thread's processor time in milliseconds: wall time on a loaded machine mostly measures
// the other processes.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Appends {
    double firstPageCpu = 0;
    double worst = 0;
    double total = 0;
    double worstCpu = 0;
    double totalCpu = 0;
    int count = 0;
    int over5 = 0;
};

// A new profile in a window takes every page; false when one was not appended.
bool takePages(const std::vector<std::vector<QVSPhoto>>& all, Appends& appends) {
    auto screen = std::make_shared<Profile>();
    auto window = std::make_shared<ui::Window>(ui::Device::current().screenBounds());
    window->setRootViewController(ui::NavigationController::create(screen));
    window->makeKeyAndVisible();
    base::RunLoop::main().advance(1);
    // The first page is shown whole (a full reload builds the cells on screen); the others are
    // appended as paging brings them.
    const double firstCpu = threadMs();
    screen->mergePhotos(all.front(), false);
    window->layoutIfNeeded();
    base::RunLoop::main().advance(1);
    appends.firstPageCpu = std::max(appends.firstPageCpu, threadMs() - firstCpu);
    for (std::size_t i = 1; i < all.size(); ++i) {
        const auto& page = all[i];
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = threadMs();
        screen->addPhotos(page);
        window->layoutIfNeeded();
        base::RunLoop::main().advance(1);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const double cpu = threadMs() - startCpu;
        appends.worstCpu = std::max(appends.worstCpu, cpu);
        appends.totalCpu += cpu;
        appends.worst = std::max(appends.worst, ms);
        appends.total += ms;
        ++appends.count;
        if (cpu >= 5) ++appends.over5;
    }
    return screen->photos().size() == std::size_t(kPages * kPageSize);
}

void BM_ProfileGridTakes20PagesOf12(benchmark::State& state) {
    setUpStore();
    static const auto all = pages();
    Appends warmUp;  // fonts and styles loaded once
    (void)takePages(all, warmUp);
    Appends appends;
    for (auto _ : state)
        if (!takePages(all, appends)) state.SkipWithError("a page was not appended");
    state.counters["append_ms_worst"] = appends.worst;
    state.counters["append_ms_mean"] = appends.count ? appends.total / appends.count : 0;
    state.counters["first_page_cpu_ms_worst"] = appends.firstPageCpu;
    state.counters["append_cpu_ms_worst"] = appends.worstCpu;
    state.counters["append_cpu_ms_mean"] = appends.count ? appends.totalCpu / appends.count : 0;
    state.counters["appends_cpu_over_5ms"] = appends.over5;
    state.counters["appends"] = appends.count;
}
BENCHMARK(BM_ProfileGridTakes20PagesOf12)->Unit(benchmark::kMillisecond);

}  // namespace
