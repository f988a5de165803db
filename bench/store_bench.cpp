// Object store speed: bulk insert in one save beside the same rows put in by SQLite's own
// prepared statement, and an indexed equality fetch.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdint>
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

// Minor page faults of the process so far: on a virtual machine each fresh page costs tens of
// microseconds, so the bytes a row takes show in the time.
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void countFaults(benchmark::State& state, long before, int rows) {
    state.counters["faults/krow"] =
        double(pageFaults() - before) * 1000 / double(state.iterations() * std::int64_t(rows));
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
    const long faults = pageFaults();
    for (auto _ : state) {
        state.PauseTiming();
        auto db = *store::Store::open(benchModel(), freshPath("corvana-store-bench-insert.sqlite"));
        auto ctx = store::Context::create(db);
        state.ResumeTiming();
        fill(*ctx, count, 100);
        if (!ctx->save().ok()) state.SkipWithError("save failed");
        ctx.reset();  // the objects go with the context: the store's cost
        state.PauseTiming();
        db.reset();  // closing the file is left out, as in the reference
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    countFaults(state, faults, count);
}
BENCHMARK(BM_Insert100kAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the same table, journal settings and rows through one prepared statement in
// one transaction, values bound by index.
void BM_RawSqliteInsert100k(benchmark::State& state) {
    const int count = 100000;
    const long faults = pageFaults();
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = nullptr;
        sqlite3_open(freshPath("corvana-store-bench-raw.sqlite").c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE Sample (Z_PK INTEGER PRIMARY KEY, Z_ENT TEXT, sampleId "
                     "INTEGER, bucket INTEGER, name TEXT, score REAL, done INTEGER, \"when\" REAL);"
                     "CREATE INDEX Sample_bucket ON Sample (bucket);",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Sample VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                           nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            const std::string name = "sample " + std::to_string(i);
            sqlite3_bind_int64(insert, 1, i + 1);
            sqlite3_bind_text(insert, 2, "Sample", 6, SQLITE_STATIC);  // the store's Z_ENT
            sqlite3_bind_int64(insert, 3, i);
            sqlite3_bind_int(insert, 4, i % 100);
            sqlite3_bind_text(insert, 5, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 6, i * 0.5);
            sqlite3_bind_int(insert, 7, i % 2 == 0);
            sqlite3_bind_double(insert, 8, 1.7e9 + i);
            if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
            sqlite3_reset(insert);
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("commit failed");
        sqlite3_finalize(insert);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    countFaults(state, faults, count);
}
BENCHMARK(BM_RawSqliteInsert100k)->Unit(benchmark::kMillisecond)->Iterations(3);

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
