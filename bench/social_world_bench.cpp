// The social peer keeping a grown world: 50,000 people who follow 24 others each (1.2 million
// follows, user 1 followed by everyone). How long a start takes and the memory it peaks at
// ("peak_rss_mb", of the whole process), and how long a people list takes, asked by a signed-in
// user 2 (every row says whether user 2 follows them): a page of 20, and user 1's 49,999
// followers whole. A page should cost what it holds, not what the world does.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Digest.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkSettings.h"
#include "social/SocialPeer.h"
#include "toolkit/TestCertificates.h"

namespace {

constexpr long long kPeople = 50'000;
constexpr long long kFollowsEach = 24;
// The session of user 2 the world keeps (as its digest).
constexpr const char* kSession = "sbenchsession";

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A kept world of kPeople, written line by line (no text of it held in memory).
std::string grownWorldFolder() {
    static const std::string folder = [] {
        std::string made = std::filesystem::temp_directory_path() / "corvana-social-world-bench";
        std::filesystem::remove_all(made);
        std::filesystem::create_directories(made);
        std::FILE* out = std::fopen((made + "/world.json").c_str(), "w");
        std::fprintf(out,
                     R"({"ports":{"api":0,"pictures":0},)"
                     R"("next":{"device":1,"photo":200,"comment":900,"upload":1},)"
                     R"("sessions":{"%s":2},"devices":{},"notices":[],"passwords":{},)"
                     R"("picture_versions":{},"uploads":[],"uploaded_photos":[],"users":[)",
                     base::text::hexEncode(base::sha256(kSession)).c_str());
        for (long long id = 1; id <= kPeople; ++id)
            std::fprintf(out,
                         R"(%s{"id":%lld,"name":"Person %lld","email":"p%lld@halvio.test",)"
                         R"("gender":"F","location":"","anonymous":true,"joined":1700000000,)"
                         R"("facebook_id":""})",
                         id == 1 ? "" : ",", id, id, id);
        std::fprintf(out, R"(],"photos":[{"id":101,"user":1,"created_at":1700000000,)"
                          R"("likes":[],"comments":[]}],"follows":[)");
        for (long long id = 1; id <= kPeople; ++id)
            for (long long k = 0; k < kFollowsEach; ++k) {
                // Everyone follows user 1, and 23 others a step of 1,777 apart (never oneself).
                auto other = [&](long long step) { return (id - 1 + step * 1'777) % kPeople + 1; };
                long long followed = k == 0 ? 1 : other(k);
                if (followed == 1 && (k > 0 || id == 1)) followed = other(kFollowsEach);
                std::fprintf(out, "%s[%lld,%lld,%lld]", id == 1 && k == 0 ? "" : ",", id, followed,
                             1700000000 + id + k);
            }
        std::fprintf(out, "]}");
        std::fclose(out);
        return made;
    }();
    return folder;
}

std::shared_ptr<peers::TestCertificateAuthority> benchCa() {
    static auto ca = peers::TestCertificateAuthority::create("Social World Bench CA");
    return ca;
}

void BM_StartWithMillionFollows(benchmark::State& state) {
    const std::string folder = grownWorldFolder();
    for (auto _ : state) {
        auto peer = peers::SocialPeer::start(benchCa(), {}, folder);
        if (!peer) state.SkipWithError("the peer did not start");
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_StartWithMillionFollows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer with the grown world, and GETs of its API over HTTPS.
struct GrownPeer {
    GrownPeer() {
        base::RunLoop::main();
        peer = peers::SocialPeer::start(benchCa(), {}, grownWorldFolder());
        net::NetworkSettings::setCAFile(benchCa()->caFile());
        net::NetworkSettings::addResolveOverride(
            {peers::SocialPeer::kSSOHost, peer->port(), "127.0.0.1"});
    }
    // The reply's body; empty when none came.
    std::string get(const std::string& path) {
        net::HttpRequest request("https://" + peer->hostWithPort(peers::SocialPeer::kSSOHost) +
                                 "/api/v2/" + path);
        request.setCredentialValue(std::string("user_session_key=") + kSession, "Cookie");
        std::optional<std::string> body;
        net::HttpClient::shared()->send(
            std::move(request),
            [&](const net::HttpResponse& r, const std::optional<base::Error>& e) {
                body = e ? e->localizedDescription() : r.body;
            });
        base::RunLoop::main().runUntil([&] { return body.has_value(); }, 600);
        return body.value_or("");
    }
    std::unique_ptr<peers::SocialPeer> peer;
};

void peopleList(benchmark::State& state, const std::string& path) {
    GrownPeer grown;
    std::string body;
    for (auto _ : state) body = grown.get(path);
    // Rows say whether the signed-in viewer follows them.
    if (body.find("\"is_follow\"") == std::string::npos)
        state.SkipWithError(body.substr(0, 200).c_str());
    state.counters["reply_bytes"] = double(body.size());
}

void BM_FollowersPageOf20(benchmark::State& state) {
    peopleList(state, "user/1/followers?count=20&from_id=30000");
}
BENCHMARK(BM_FollowersPageOf20)->Unit(benchmark::kMillisecond);

void BM_FollowingPageOf20(benchmark::State& state) {
    peopleList(state, "user/30000/following?count=20");
}
BENCHMARK(BM_FollowingPageOf20)->Unit(benchmark::kMillisecond);

void BM_AllFollowersOf50k(benchmark::State& state) {
    peopleList(state, "user/1/followers");
}
BENCHMARK(BM_AllFollowersOf50k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
