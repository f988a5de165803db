// Object store speed: bulk insert in one save, and an indexed equality fetch.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/store/Context.h"
#include "platform/store/Store.h"

namespace {

using store::AttributeType;

store::Model benchModel() {
    store::Model m;
    m.entity("Sample")
        .attribute("sampleId", AttributeType::Integer64)
        .attribute("bucket", AttributeType::Integer32)
        .indexed()
        .attribute("name", AttributeType::String)
        .attribute("score", AttributeType::Double)
        .attribute("done", AttributeType::Boolean)
        .attribute("when", AttributeType::Date);
    return m;
}

std::string freshPath(const char* name) {
    auto path = (std::filesystem::temp_directory_path() / name).string();
    (void)store::Store::destroyFiles(path);
    return path;
}

void fill(store::Context& ctx, int count, int buckets) {
    for (int i = 0; i < count; ++i) {
        auto o = ctx.insert("Sample");
        (void)o->set("sampleId", i);
        (void)o->set("bucket", i % buckets);
        (void)o->set("name", "sample " + std::to_string(i));
        (void)o->set("score", i * 0.5);
        (void)o->set("done", i % 2 == 0);
        (void)o->set("when", base::Time::fromSeconds(1.7e9 + i));
    }
}

void BM_Insert100kAndSave(benchmark::State& state) {
    const int count = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = *store::Store::open(benchModel(), freshPath("corvana-store-bench-insert.sqlite"));
        auto ctx = store::Context::create(db);
        state.ResumeTiming();
        fill(*ctx, count, 100);
        if (!ctx->save().ok()) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Insert100kAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Fetch10kByIndexedEquality(benchmark::State& state) {
    auto db = *store::Store::open(benchModel(), freshPath("corvana-store-bench-fetch.sqlite"));
    {
        auto ctx = store::Context::create(db);
        fill(*ctx, 100000, 10);  // 10,000 rows per bucket
        (void)ctx->save();
    }
    int bucket = 0;
    for (auto _ : state) {
        auto ctx = store::Context::create(db);  // a cold context: every row becomes an object
        auto found = ctx->fetch(
            store::FetchRequest("Sample").where(store::Predicate::eq("bucket", bucket++ % 10)));
        if (!found.ok() || found->size() != 10000) state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Fetch10kByIndexedEquality)->Unit(benchmark::kMillisecond);

}  // namespace
