// Hostile replies against the main loop: a social request whose reply is 50 MB (refused at the
// cap), one of 6 MB (parsed on the parse queue) and a JSON text nested a million deep (refused as
// it parses). "stall_ms" is the longest the main loop went without running a posted task while
// the request was in flight; it should stay under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/net/NetworkSettings.h"
#include "social/core/QVSHTTPClient.h"
#include "social/core/QVSOperation.h"
#include "toolkit/HttpPeer.h"
#include "toolkit/TestCertificates.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHost = "social.halvio.test";

struct Server {
    Server() {
        ca = peers::TestCertificateAuthority::create("Bench CA");
        peer = peers::HttpPeer::startHttps(ca->issue({kHost}));
        net::NetworkSettings::setCAFile(ca->caFile());
        net::NetworkSettings::addResolveOverride({kHost, peer->port(), "127.0.0.1"});
        std::string host = std::string(kHost) + ":" + std::to_string(peer->port());
        setenv("CORVANA_SOCIAL_HOST", host.c_str(), 1);
        setenv("CORVANA_SSO_HOST", host.c_str(), 1);
        std::string items = R"({"status": 0, "payload": [)";
        while (items.size() < (6u << 20)) items += R"({"id": 1, "name": "item"},)";
        items += "{}]}";
        peer->route("GET", "/api/v2/feed/random", peers::PeerReply::json(items));
        peer->route("GET", "/api/v2/feed/top_day", peers::PeerReply::generated(50u << 20));
    }
    std::shared_ptr<peers::TestCertificateAuthority> ca;
    std::unique_ptr<peers::HttpPeer> peer;
};

// Runs one request and measures the longest gap between two runs of a task that re-posts itself.
double worstStallMs(const std::shared_ptr<QVSHTTPClient>& client, const char* path) {
    auto done = std::make_shared<bool>(false);
    auto last = std::make_shared<Clock::time_point>(Clock::now());
    auto worst = std::make_shared<double>(0);
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [done, last, worst, weak = std::weak_ptr<std::function<void()>>(tick)] {
        auto now = Clock::now();
        *worst = std::max(*worst, std::chrono::duration<double, std::milli>(now - *last).count());
        *last = now;
        if (*done) return;
        if (auto again = weak.lock()) base::postToMain(*again);
    };
    base::postToMain(*tick);
    QVSOperation::socialOperationWithMethod(
        client, "GET", path, {}, [done](const base::Value&) { *done = true; },
        [done](const base::Error&) { *done = true; });
    base::RunLoop::main().runUntil([done] { return *done; }, 120);
    base::RunLoop::main().runPending();
    return *worst;
}

void replyStall(benchmark::State& state, const char* path) {
    base::RunLoop::main();
    Server server;
    auto client = std::make_shared<QVSHTTPClient>();
    double worst = 0;
    for (auto _ : state) worst = std::max(worst, worstStallMs(client, path));
    state.counters["stall_ms"] = worst;
}

void BM_Refused50MBReply(benchmark::State& state) {
    replyStall(state, "feed/top_day");
}
BENCHMARK(BM_Refused50MBReply)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Parsed6MBReply(benchmark::State& state) {
    replyStall(state, "feed/random");
}
BENCHMARK(BM_Parsed6MBReply)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefuseMillionDeepJson(benchmark::State& state) {
    std::string deep(1000000, '[');
    for (auto _ : state) benchmark::DoNotOptimize(base::parseJson(deep).ok());
}
BENCHMARK(BM_RefuseMillionDeepJson)->Unit(benchmark::kMillisecond);

}  // namespace
