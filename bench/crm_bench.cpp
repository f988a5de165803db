// CRM request/reply round trips with the CRM peer over loopback TLS.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "crm/CrmPeer.h"
#include "crm/wire/RXMessageDispatcher.h"
#include "crm/wire/RXRequest.h"
#include "crm/wire/RXResponse.h"
#include "crm/wire/RXTransportDirectSSL.h"
#include "platform/base/RunLoop.h"
#include "platform/net/NetworkSettings.h"

namespace {

constexpr const char* kHost = "crm.corvana.test";

// One client wired to one TLS peer, built anew for each call of a benchmark function. The request
// callbacks hold a raw pointer to it, so it must stay in place while replies can still arrive.
struct Wire {
    std::shared_ptr<peers::TestCertificateAuthority> ca =
        peers::TestCertificateAuthority::create("CRM Bench CA");
    std::unique_ptr<peers::CrmPeer> peer;
    std::shared_ptr<RXTransportDirectSSL> transport;
    std::shared_ptr<RXMessageDispatcher> dispatcher = RXMessageDispatcher::create();
    int answered = 0;

    Wire() {
        base::RunLoop::main();
        net::NetworkSettings::setCAFile(ca->caFile());
        peer = peers::CrmPeer::startTls(ca->issue({kHost}));
        peer->setRecording(false);  // a long run would otherwise keep every frame
        // The port is known once the peer has started, so the override and the URL come after
        // startTls. The URL keeps the host name because the certificate was issued for it.
        net::NetworkSettings::addResolveOverride({kHost, peer->port(), "127.0.0.1"});
        transport = std::make_shared<RXTransportDirectSSL>(std::string("socket://") + kHost + ":" +
                                                           std::to_string(peer->port()));
        transport->subscribe(dispatcher);
        dispatcher->setTransport(transport);
        // One ping before the timing starts, so that connecting and the TLS handshake stay out of
        // the figures.
        send(1);
        wait(1);
    }
    void send(int count) {
        for (int i = 0; i < count; ++i) {
            auto request = RXRequest::request();
            request->setAction(peers::crm_action::kPing);
            request->setCallback([this](const std::shared_ptr<RXResponse>&) { ++answered; });
            dispatcher->queueMessage(request);
        }
    }
    // The total counts the replies since construction, the warm-up included, and not just the
    // latest batch. False means the limit of 30 ran out first.
    bool wait(int total) {
        return base::RunLoop::main().runUntil([&] { return answered >= total; }, 30);
    }
};

void BM_PipelinedRoundTrips(benchmark::State& state) {
    Wire wire;
    const int batch = int(state.range(0));
    for (auto _ : state) {
        // With the warm-up's reply counted, a batch of 100 waits for 101 at first, then for 201.
        int target = wire.answered + batch;
        wire.send(batch);
        if (!wire.wait(target)) state.SkipWithError("replies missing");
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PipelinedRoundTrips)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SingleRoundTrip(benchmark::State& state) {
    Wire wire;
    std::vector<double> micros;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int target = wire.answered + 1;
        wire.send(1);
        if (!wire.wait(target)) state.SkipWithError("reply missing");
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        // With 200 sorted samples the median is at index 100 and the 99th percentile at 198; a
        // single sample gives index 0 for both.
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}
BENCHMARK(BM_SingleRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
