// Social store mapping on the main loop.
// - A feed page of 100 photos with their users, images, likes and comments, mapped into a fresh
//   store and saved, and the same page mapped again (updates, no duplicates).
// - A 20-photo page mapped and saved into stores already holding 0, 2,000 and 20,000 photos:
//   the cost must not grow with the store (goal: 20,000 within 1.5x of 0, under 5 ms).
// - Replies of 12, 1,200 and 12,000 photos mapped into an empty store, beside nlohmann's parse of
//   the same text (goal: linear, within 5x of the parse at every size).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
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

// One photo as the social server sends it: author, two files, `likes` likers and `comments`
// comments by users among `users`.
base::Value photo(int id, int users, int likes, int comments) {
    base::Array files, likers, commentList;
    for (int f = 0; f < 2; ++f)
        files.push_back(base::Dictionary{
            {"url", "http://img/p" + std::to_string(id) + "_" + std::to_string(f) + ".jpg"},
            {"type", f == 0 ? 1 : 3},
            {"width", 640},
            {"height", 640}});
    for (int l = 0; l < likes; ++l)
        likers.push_back(
            base::Dictionary{{"created_at", 1000 + l}, {"user", user(1 + (id + l) % users)}});
    for (int c = 0; c < comments; ++c)
        commentList.push_back(base::Dictionary{{"id", id * 10 + c},
                                               {"text", "comment"},
                                               {"created_at", 2000 + c},
                                               {"user", user(1 + (id + c + 7) % users)}});
    return base::Dictionary{{"id", id},
                            {"from_id", std::to_string(id)},
                            {"bundle_id", "com.nevoria.corvana"},
                            {"created_at", 500 + id},
                            {"user", user(1 + id % users)},
                            {"files", files},
                            {"likers", likers},
                            {"comments", commentList},
                            {"like_count", likes},
                            {"has_liked", false},
                            {"comment_count", comments}};
}

base::Value page(int firstId, int count, int users, int likes, int comments) {
    base::Array objects;
    for (int p = 0; p < count; ++p) objects.push_back(photo(firstId + p, users, likes, comments));
    return base::Dictionary{{"has_more_objects", true}, {"objects", objects}};
}

std::string freshPath(const char* name) {
    auto path = (std::filesystem::temp_directory_path() / name).string();
    (void)store::Store::destroyFiles(path);
    return path;
}

struct Fixture {
    explicit Fixture(const char* name = "social_bench.sqlite") {
        auto opened = store::Store::open(QVSCoreData::model(), freshPath(name));
        if (!opened.ok()) std::abort();
        db = *opened;
        reopen();
    }
    // A new context over the store, as after a launch.
    void reopen() {
        context = store::Context::create(db);
        mapper = std::make_unique<store::ObjectMapper>(context);
    }
    store::ObjectPtr newPage(const std::string& feedId) {
        auto p = context->insert("QVSFeed");
        (void)p->set("feedId", feedId);
        return p;
    }
    void map(const store::ObjectPtr& target, const base::Value& json) {
        if (!mapper->mapInto(target, QVSMappings::feedMapping(), json).ok()) std::abort();
    }
    void save() {
        if (!context->save().ok()) std::abort();
    }
    std::shared_ptr<store::Store> db;
    std::shared_ptr<store::Context> context;
    std::unique_ptr<store::ObjectMapper> mapper;
};

void BM_MapFeedPageIntoFreshStore(benchmark::State& state) {
    auto json = page(10000, 100, 50, 5, 3);
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f;
        auto target = f.newPage("feed/top_day");
        state.ResumeTiming();
        f.map(target, json);
        f.save();
    }
}
BENCHMARK(BM_MapFeedPageIntoFreshStore)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MapSameFeedPageAgain(benchmark::State& state) {
    auto json = page(10000, 100, 50, 5, 3);
    Fixture f;
    auto target = f.newPage("feed/top_day");
    f.map(target, json);
    f.save();
    for (auto _ : state) {
        f.map(target, json);
        f.save();
    }
}
BENCHMARK(BM_MapSameFeedPageAgain)->Unit(benchmark::kMillisecond)->Iterations(10);

// Photos put in directly (the mapper is what is measured): each with its author among a tenth
// as many users and two images, in pages of 20.
void seedPhotos(Fixture& f, int count) {
    std::vector<store::ObjectPtr> users;
    for (int u = 1; u <= std::max(1, count / 10); ++u) {
        auto o = f.context->insert("QVSUser");
        (void)o->set("userId", u);
        (void)o->set("name", "User " + std::to_string(u));
        users.push_back(o);
    }
    store::ObjectPtr feed;
    for (int p = 1; p <= count; ++p) {
        if ((p - 1) % 20 == 0) feed = f.newPage("seed/" + std::to_string(p));
        auto o = f.context->insert("QVSPhoto");
        (void)o->set("photoId", p);
        (void)o->set("createdAt", double(p));
        (void)o->setRelated("user", users[std::size_t(p) % users.size()]);
        (void)o->addRelated("feeds", feed);
        for (int i = 0; i < 2; ++i) {
            auto image = f.context->insert("QVSImage");
            (void)image->set("url", "http://img/s" + std::to_string(p) + "_" + std::to_string(i));
            (void)image->setRelated("photo", o);
        }
    }
    f.save();
    f.reopen();
}

// A 20-photo page of photos new to a store holding `range(0)` photos, mapped and saved; the
// page's new objects are taken out again between iterations.
void BM_MapPageIntoStoreHolding(benchmark::State& state) {
    const int stored = int(state.range(0));
    Fixture f("social_bench_grown.sqlite");
    seedPhotos(f, stored);
    const int users = std::max(10, stored / 10);
    auto json = page(stored + 1, 20, users, 2, 1);
    for (auto _ : state) {
        state.PauseTiming();
        auto target = f.newPage("feed/top_day?count=20");
        state.ResumeTiming();
        f.map(target, json);
        state.PauseTiming();
        auto made = f.context->insertedObjects();
        state.ResumeTiming();
        f.save();
        state.PauseTiming();
        for (const auto& o : made)
            if (!o->isKindOf("QVSUser")) f.context->deleteObject(o);
        f.save();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MapPageIntoStoreHolding)
    ->Arg(0)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

std::string replyText(int photos) {
    base::Value reply = base::Dictionary{
        {"status", 0}, {"payload", page(1, photos, std::max(3, photos / 4), 2, 1)}};
    return base::toJson(reply);
}

// A reply of `range(0)` photos mapped into an empty store (the text parsed beforehand). The store
// stays open across iterations, as in a running application, so its statements are prepared
// once; each iteration maps into a new context and drops it unsaved.
void BM_MapReply(benchmark::State& state) {
    const int photos = int(state.range(0));
    auto parsed = base::parseJson(replyText(photos));
    if (!parsed.ok()) std::abort();
    const base::Value& payload = (*parsed)["payload"];
    Fixture f("social_bench_reply.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        f.reopen();
        auto target = f.newPage("feed/random");
        state.ResumeTiming();
        f.map(target, payload);
        state.PauseTiming();
        target.reset();
        f.mapper.reset();
        f.context.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * photos);
}
BENCHMARK(BM_MapReply)->Arg(12)->Arg(1200)->Arg(12000)->Unit(benchmark::kMillisecond);

// nlohmann's parse of the same reply text, the yardstick of BM_MapReply.
void BM_ParseReply(benchmark::State& state) {
    const int photos = int(state.range(0));
    std::string text = replyText(photos);
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetItemsProcessed(state.iterations() * photos);
}
BENCHMARK(BM_ParseReply)->Arg(12)->Arg(1200)->Arg(12000)->Unit(benchmark::kMillisecond);

}  // namespace
