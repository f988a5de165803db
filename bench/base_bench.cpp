#include <benchmark/benchmark.h>

#include <vector>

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

}  // namespace
