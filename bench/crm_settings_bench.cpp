// Settings replies against the main loop: the CRM peer answers GetUserOffers over loopback TLS
// with many settings, and the manager asks for them and runs its pass. "stall_ms" is the longest
// the main loop went without running a posted task, from the request until the pass and the
// saved state's write have run; it should stay under 100 ms. "rss_mb" is the process's peak
// resident size (run each case in a process of its own, as scripts/bench does).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "crm/CrmPeer.h"
#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCRM.h"
#include "crm/wire/RXMessageDispatcher.h"
#include "crm/wire/RXTransportDirectSSL.h"
#include "platform/base/RunLoop.h"
#include "platform/net/NetworkSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHost = "crm.corvana.test";

struct Client {
    explicit Client(const std::string& payload) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvana-crm-settings-bench-XXXXXX").string();
        setenv("CORVANA_HOME", mkdtemp(pattern.data()), 1);
        base::RunLoop::main();
        net::NetworkSettings::setCAFile(ca->caFile());
        peer = peers::CrmPeer::startTls(ca->issue({kHost}));
        net::NetworkSettings::addResolveOverride({kHost, peer->port(), "127.0.0.1"});
        peers::CrmReply reply;
        reply.payload = payload;
        peer->setReply(peers::crm_action::kGetUserOffers, reply);
        auto transport = std::make_shared<RXTransportDirectSSL>(std::string("socket://") + kHost +
                                                                ":" + std::to_string(peer->port()));
        auto dispatcher = RXMessageDispatcher::create();
        transport->subscribe(dispatcher);
        dispatcher->setTransport(transport);
        QVCRM::sharedInstance()->setDispatcher(dispatcher);
        manager = QVCBaseManager::defaultManager();
        manager->setupWithAppId("0123456789abcdef01234567");
        QVCRM::sharedInstance()->authorizeWithDeviceId("dev-1", nullptr);
        base::RunLoop::main().runUntil(
            [] { return QVCRM::sharedInstance()->sessionId().has_value(); }, 30);
    }

    std::shared_ptr<peers::TestCertificateAuthority> ca =
        peers::TestCertificateAuthority::create("CRM Settings Bench CA");
    std::unique_ptr<peers::CrmPeer> peer;
    std::shared_ptr<QVCBaseManager> manager;
};

// One settings request and its pass, timed by a task that re-posts itself: the longest gap
// between two of its runs.
double worstStallMs(QVCBaseManager& manager, bool* accepted) {
    auto done = std::make_shared<bool>(false);
    auto last = std::make_shared<Clock::time_point>(Clock::now());
    auto worst = std::make_shared<double>(0);
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [done, last, worst, weak = std::weak_ptr<std::function<void()>>(tick)] {
        auto now = Clock::now();
        *worst = std::max(*worst, std::chrono::duration<double, std::milli>(now - *last).count());
        *last = now;
        if (auto again = weak.lock()) base::postToMain(*again);
    };
    base::postToMain(*tick);
    manager.updateSettingsWithCompletion([done, accepted](bool ok) {
        *accepted = ok;
        *done = true;
    });
    base::RunLoop::main().runUntil([done] { return *done; }, 120);
    // The saved state's write and the notices come on later loop turns.
    base::RunLoop::main().runUntil([] { return false; }, 0.3);
    tick.reset();
    base::RunLoop::main().runPending();
    return *worst;
}

void settingsStall(benchmark::State& state, const std::string& payload) {
    Client client(payload);
    double worst = 0;
    bool accepted = false;
    for (auto _ : state) worst = std::max(worst, worstStallMs(*client.manager, &accepted));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["stall_ms"] = worst;
    state.counters["rss_mb"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["accepted"] = accepted ? 1 : 0;
    state.counters["settings"] =
        double(QVCRM::sharedInstance()->settings().value_or(QVCRM::Settings{}).size());
}

void BM_SettingsReplyOfManySettings(benchmark::State& state) {
    settingsStall(state, peers::CrmPeer::largeSettingsPayload(std::size_t(state.range(0))));
}
BENCHMARK(BM_SettingsReplyOfManySettings)
    ->Arg(1000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Settings whose values fill the reply: a few large ones (below and beyond the size a reply may
// have), and as many as a reply may hold, padded to about that size.
void BM_SettingsReplyOfLargeValues(benchmark::State& state) {
    settingsStall(state, peers::CrmPeer::largeSettingsPayload(std::size_t(state.range(0)),
                                                              std::size_t(state.range(1))));
}
BENCHMARK(BM_SettingsReplyOfLargeValues)
    ->Args({4, 200 << 10})
    ->Args({4, 4 << 20})
    ->Args({1000, 900})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
