// The Twitter API peer, by hand: twitter_peer. HTTPS with a certificate for api.twitter.test from
// a test authority of its own; prints the environment that points the application at it, then
// each request it receives.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/base/CommandLine.h"
#include "toolkit/TestCertificates.h"
#include "twitter/TwitterApiPeer.h"

namespace {
std::atomic<bool> gStop{false};
}

int main(int argc, char** argv) {
    base::CommandLine app("Twitter API peer: the status calls over HTTPS on 127.0.0.1");
    std::string answer = "ok";
    app.option("--answer", answer, "ok, limit (403), error (500) or drop",
               base::CommandLine::oneOf({"ok", "limit", "error", "drop"}));
    if (auto status = app.parse(argc, argv)) return *status;

    std::signal(SIGINT, [](int) { gStop = true; });
    std::signal(SIGTERM, [](int) { gStop = true; });

    auto ca = peers::TestCertificateAuthority::create("Corvana Twitter Peer CA");
    auto peer = peers::TwitterApiPeer::startHttps(ca->issue({peers::TwitterApiPeer::kHost}));
    if (!peer) return 1;
    using Answer = peers::TwitterApiPeer::Answer;
    peer->setAnswer(answer == "limit"   ? Answer::PostLimit
                    : answer == "error" ? Answer::ServerError
                    : answer == "drop"  ? Answer::Drop
                                        : Answer::Ok);
    const std::string host =
        std::string(peers::TwitterApiPeer::kHost) + ":" + std::to_string(peer->port());
    std::printf(
        "CORVANA_TWITTER_API_URL=https://%s CORVANA_RESOLVE=%s:127.0.0.1 CORVANA_CA_FILE=%s\n",
        host.c_str(), host.c_str(), ca->caFile().c_str());
    std::fflush(stdout);
    std::size_t shown = 0;
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto log = peer->requests();
        for (; shown < log.size(); ++shown) {
            std::printf("%s %s", log[shown].method.c_str(), log[shown].path.c_str());
            for (const auto& part : log[shown].parts)
                std::printf(" [%s %zu bytes]", part.name.c_str(), part.content.size());
            for (const auto& [name, value] : log[shown].params)
                std::printf(" %s=%s", name.c_str(), value.c_str());
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    return 0;
}
