#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"

// The main loop binds to the thread that first asks: benchmarks run on the main thread.
namespace {

// Post a batch of empty tasks to the main loop, then let one turn run them all.
void BM_PostAndRunEmptyTask(benchmark::State& state) {
    auto& loop = base::RunLoop::main();
    const auto batch = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i) loop.post([] {});
        loop.runPending();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostAndRunEmptyTask)->Arg(1)->Arg(100)->Arg(1000);

// One notification delivered to 10 observers; items are observer calls.
void BM_NotifyTenObservers(benchmark::State& state) {
    base::NotificationCenter center;
    std::vector<base::Subscription> observers;
    int64_t calls = 0;
    for (int i = 0; i < 10; ++i) {
        observers.push_back(center.addObserver("BenchNotification",
                                               [&calls](const base::Notification&) { ++calls; }));
    }
    observers.push_back(
        center.addObserver("UnrelatedNotification", [](const base::Notification&) {}));
    for (auto _ : state) center.post("BenchNotification");
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_NotifyTenObservers);

// Six synced state files of 3 KB (the CRM client's pieces), new bytes every time: one at a time,
// then as one group. Wall time: most of it is waiting on the disk.
struct SixFiles {
    SixFiles() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvana-bench-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) dir = made;
        for (int i = 0; i < 6; ++i) paths.push_back(dir + "/piece-" + std::to_string(i) + ".bin");
    }
    ~SixFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir;
    std::vector<std::string> paths;
};

void BM_SixSyncedWritesOneByOne(benchmark::State& state) {
    SixFiles files;
    std::string bytes(3000, 'x');
    for (auto _ : state) {
        ++bytes[0];
        for (const auto& path : files.paths)
            if (!base::updateFileAtomically(path, bytes)) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SixSyncedWritesOneByOne)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SixSyncedWritesAsAGroup(benchmark::State& state) {
    SixFiles files;
    std::string bytes(3000, 'x');
    for (auto _ : state) {
        ++bytes[0];
        std::vector<base::FileUpdate> group;
        for (const auto& path : files.paths) group.push_back({path, bytes});
        for (const auto& outcome : base::updateFilesAtomically(group))
            if (!outcome) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SixSyncedWritesAsAGroup)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
