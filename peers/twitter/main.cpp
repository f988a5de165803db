// The Twitter API peer, by hand: twitter_peer. HTTPS with a certificate for api.twitter.test from
// a test authority of its own; prints the environment that points the application at it, then
// each request it receives.
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/base/CommandLine.h"
#include "platform/base/Digest.h"
#include "platform/base/Environment.h"
#include "platform/base/Text.h"
#include "toolkit/TestCertificates.h"
#include "twitter/TwitterApiPeer.h"

namespace {
std::atomic<bool> gStop{false};

// From the environment, else random: a key nobody was given refuses every request.
std::string key(const char* variable) {
    if (auto value = base::environmentValue(variable); value && !value->empty()) return *value;
    std::array<std::uint8_t, 16> bytes{};
    if (!base::randomBytes(bytes)) std::abort();
    return base::text::hexEncode(bytes);
}
}  // namespace

int main(int argc, char** argv) {
    base::CommandLine app("Twitter API peer: the status calls over HTTPS on 127.0.0.1");
    std::string answer = "ok";
    app.option("--answer", answer, "ok, limit (403), error (500) or drop",
               base::CommandLine::oneOf({"ok", "limit", "error", "drop"}));
    if (auto status = app.parse(argc, argv)) return *status;

    std::signal(SIGINT, [](int) { gStop = true; });
    std::signal(SIGTERM, [](int) { gStop = true; });

    auto ca = peers::TestCertificateAuthority::create("Corvana Twitter Peer CA");
    // The keys a request must be signed with: the consumer pair the application is given and the
    // account's token pair (CORVANA_TWITTER_PEER_TOKEN, CORVANA_TWITTER_PEER_TOKEN_SECRET).
    peers::TwitterApiPeer::Keys keys{
        key("CORVANA_TWITTER_CONSUMER_KEY"), key("CORVANA_TWITTER_CONSUMER_SECRET"),
        key("CORVANA_TWITTER_PEER_TOKEN"), key("CORVANA_TWITTER_PEER_TOKEN_SECRET")};
    auto peer = peers::TwitterApiPeer::startHttps(ca->issue({peers::TwitterApiPeer::kHost}),
                                                  std::move(keys));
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
