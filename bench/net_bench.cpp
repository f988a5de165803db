// HTTP client throughput against the loopback HTTPS peer:
//  - sequential small JSON requests over one kept-alive connection (target: 2,000 per second);
//  - a 100 MB download into a file, beside the curl command line against the same peer
//    (target: at least half of curl's speed). The peer serves the body from a copy held in
//    memory, so the client and curl are what is measured.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkSettings.h"
#include "toolkit/HttpPeer.h"
#include "toolkit/TestCertificates.h"

namespace {

struct Loopback {
    std::shared_ptr<peers::TestCertificateAuthority> ca = peers::TestCertificateAuthority::create();
    std::unique_ptr<peers::HttpPeer> peer;
    std::string folder;

    Loopback() {
        base::RunLoop::main();
        peer = peers::HttpPeer::startHttps(ca->issue({"localhost"}));
        peer->route("GET", "/ping",
                    peers::PeerReply::json(R"({"status":0,"payload":{"ok":true}})"));
        peer->route("GET", "/big", peers::PeerReply::generated(100ull * 1000 * 1000));
        net::NetworkSettings::setCAFile(ca->caFile());
        folder = ca->folder();
    }
    std::string url(const std::string& path) const { return peer->baseUrl("localhost") + path; }
};

Loopback& loopback() {
    static Loopback instance;
    return instance;
}

bool runOne(net::HttpClient& client, net::HttpRequest request) {
    bool done = false;
    bool ok = false;
    client.send(std::move(request),
                [&](const net::HttpResponse&, const std::optional<base::Error>& error) {
                    done = true;
                    ok = !error;
                });
    base::RunLoop::main().runUntil([&] { return done; }, 60);
    return ok;
}

void BM_SequentialJsonRequests(benchmark::State& state) {
    auto& lb = loopback();
    net::HttpClient client;
    client.setURLCache(nullptr);
    runOne(client, net::HttpRequest(lb.url("/ping")));  // the connection and its handshake
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            net::HttpRequest request(lb.url("/ping"));
            request.setValue("application/json", "Accept");
            if (!runOne(client, request)) state.SkipWithError("request failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SequentialJsonRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Download100MB(benchmark::State& state) {
    auto& lb = loopback();
    net::HttpClient client;
    client.setURLCache(nullptr);
    std::string path = lb.folder + "/download.bin";
    for (auto _ : state) {
        net::HttpRequest request(lb.url("/big"));
        request.setDownloadPath(path);
        if (!runOne(client, request)) state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(state.iterations() * 100'000'000);
    std::filesystem::remove(path);
}
BENCHMARK(BM_Download100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same download by the curl command line, for comparison.
void BM_Download100MBCurlCommand(benchmark::State& state) {
    auto& lb = loopback();
    std::string path = lb.folder + "/curl.bin";
    std::string command =
        "curl -s -f -o '" + path + "' --cacert '" + lb.ca->caFile() + "' '" + lb.url("/big") + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * 100'000'000);
    std::filesystem::remove(path);
}
BENCHMARK(BM_Download100MBCurlCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
