// JSON, property list and archive throughput on a record of the size the CRM state and
// the content server replies have.
#include <benchmark/benchmark.h>

#include "platform/base/Json.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Plist.h"

namespace {

// Each of the 100 records mixes an integer, a string, a real, a boolean and a nested array, so the
// codecs meet several kinds of value. The half in 420.5 + i keeps each duration fractional, from
// 420.5 to 519.5.
base::Value sampleDocument() {
    base::Array workouts;
    for (int i = 0; i < 100; ++i) {
        workouts.push_back(base::Value::dictionary({
            {"id", i},
            {"title", "Workout " + std::to_string(i)},
            {"duration", 420.5 + i},
            {"premium", i % 2 == 0},
            {"exercises", base::Value::array({"jumping_jacks", "wall_sit", "push_ups"})},
        }));
    }
    return base::Value::dictionary({{"version", 3}, {"workouts", base::Value(workouts)}});
}

void BM_JsonParse(benchmark::State& state) {
    // Built before the loop, so only the parse is timed.
    std::string text = base::toJson(sampleDocument());
    for (auto _ : state) benchmark::DoNotOptimize(base::parseJson(text));
    // Passes times the size of one text, which the library turns into bytes per second.
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(BM_JsonParse);

void BM_JsonWrite(benchmark::State& state) {
    base::Value doc = sampleDocument();
    for (auto _ : state) benchmark::DoNotOptimize(base::toJson(doc));
}
BENCHMARK(BM_JsonWrite);

void BM_BinaryPlistRoundTrip(benchmark::State& state) {
    base::Value doc = sampleDocument();
    // Writing and parsing are timed as one figure, so a change in it doesn't tell which half
    // moved.
    for (auto _ : state) benchmark::DoNotOptimize(base::parsePlist(*base::toBinaryPlist(doc)));
}
BENCHMARK(BM_BinaryPlistRoundTrip);

void BM_XmlPlistRoundTrip(benchmark::State& state) {
    base::Value doc = sampleDocument();
    for (auto _ : state) benchmark::DoNotOptimize(base::parsePlist(*base::toXmlPlist(doc)));
}
BENCHMARK(BM_XmlPlistRoundTrip);

// A flat record of four fields, far smaller than the sample document, so its time can't be set
// beside the plist cases.
void BM_ArchiveEncodeDecode(benchmark::State& state) {
    base::Dictionary record{{"setting_id", "abc"},
                            {"event_id", 7},
                            {"ratio", 0.5},
                            {"date", base::Time::fromSeconds(1.7e9)}};
    for (auto _ : state)
        benchmark::DoNotOptimize(base::decodeArchive(*base::encodeArchive(record)));
}
BENCHMARK(BM_ArchiveEncodeDecode);

}  // namespace
