// Social store mapping: a feed page of 100 photos with their users, images, likes and comments,
// mapped into a fresh store and saved, and the same page mapped again (updates, no duplicates).
// Each iteration is one page on the main loop; it should stay under 50 ms, the repeat no dearer
// than the first.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/base/Value.h"
#include "platform/store/Context.h"
#include "platform/store/ObjectMapper.h"
#include "platform/store/Store.h"
#include "social/core/QVSCoreData.h"
#include "social/core/QVSMappings.h"

namespace {

base::Value user(int id) {
    return base::Dictionary{{"id", id},
                            {"name", "User " + std::to_string(id)},
                            {"picture_url", "http://img/u" + std::to_string(id) + ".jpg"}};
}

base::Value feedPage() {
    base::Array objects;
    for (int p = 0; p < 100; ++p) {
        base::Array files, likers, comments;
        for (int f = 0; f < 2; ++f)
            files.push_back(base::Dictionary{
                {"url", "http://img/p" + std::to_string(p) + "_" + std::to_string(f) + ".jpg"},
                {"type", f == 0 ? 1 : 3},
                {"width", 640},
                {"height", 640}});
        for (int l = 0; l < 5; ++l)
            likers.push_back(
                base::Dictionary{{"created_at", 1000 + l}, {"user", user((p + l) % 50)}});
        for (int c = 0; c < 3; ++c)
            comments.push_back(base::Dictionary{{"id", p * 10 + c},
                                                {"text", "comment"},
                                                {"created_at", 2000 + c},
                                                {"user", user((p + c + 7) % 50)}});
        objects.push_back(base::Dictionary{{"id", 10000 + p},
                                           {"created_at", 500 + p},
                                           {"user", user(p % 50)},
                                           {"files", files},
                                           {"likers", likers},
                                           {"comments", comments},
                                           {"like_count", 5},
                                           {"comment_count", 3}});
    }
    return base::Dictionary{{"has_more_objects", true}, {"objects", objects}};
}

struct Fixture {
    Fixture() {
        path = (std::filesystem::temp_directory_path() / "social_bench.sqlite").string();
        (void)store::Store::destroyFiles(path);
        auto opened = store::Store::open(QVSCoreData::model(), path);
        context = store::Context::create(*opened);
        mapper = std::make_unique<store::ObjectMapper>(context);
        page = context->insert("QVSFeed");
        (void)page->set("feedId", "feed/top_day");
    }
    void mapAndSave(const base::Value& json) {
        if (!mapper->mapInto(page, QVSMappings::feedMapping(), json).ok()) std::abort();
        if (!context->save().ok()) std::abort();
    }
    std::string path;
    std::shared_ptr<store::Context> context;
    std::unique_ptr<store::ObjectMapper> mapper;
    store::ObjectPtr page;
};

void BM_MapFeedPageIntoFreshStore(benchmark::State& state) {
    auto json = feedPage();
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f;
        state.ResumeTiming();
        f.mapAndSave(json);
    }
}
BENCHMARK(BM_MapFeedPageIntoFreshStore)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MapSameFeedPageAgain(benchmark::State& state) {
    auto json = feedPage();
    Fixture f;
    f.mapAndSave(json);
    for (auto _ : state) f.mapAndSave(json);
}
BENCHMARK(BM_MapSameFeedPageAgain)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
