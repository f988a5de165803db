// The store lookup peer, by hand: store_peer. Prints the environment that points the rate prompt
// at it, then each request line as it comes.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <thread>

#include "platform/base/CommandLine.h"
#include "store/StoreLookupPeer.h"

namespace {
// Set by the signal handlers and polled by the loop in main, so that the peer is destroyed on the
// normal way out.
std::atomic<bool> gStop{false};
}

int main(int argc, char** argv) {
    using Answer = peers::StoreLookupPeer::Answer;
    // The keys must stay the same as the oneOf list of the option below: at() throws for an
    // accepted word that is missing here.
    const std::map<std::string, Answer> answers = {{"found", Answer::Found},
                                                   {"not-found", Answer::NotFound},
                                                   {"error", Answer::ServerError},
                                                   {"slow", Answer::Slow},
                                                   {"close", Answer::Close}};
    base::CommandLine app(
        "Store lookup peer: \"/<country>/lookup?id=<id>\" over HTTP on 127.0.0.1");
    std::string answer = "found";
    app.option("--answer", answer, "found (200), not-found (404), error (500), slow, close",
               base::CommandLine::oneOf({"found", "not-found", "error", "slow", "close"}));
    if (auto status = app.parse(argc, argv)) return *status;

    std::signal(SIGINT, [](int) { gStop = true; });
    std::signal(SIGTERM, [](int) { gStop = true; });

    auto peer = peers::StoreLookupPeer::startHttp();
    if (!peer) return 1;
    peer->setAnswer(answers.at(answer));
    std::printf("CORVANA_STORE_LOOKUP_URL=%s\n", peer->baseUrl().c_str());
    // Output to a pipe is buffered, so without the flush a script waiting for the address would
    // not see it yet.
    std::fflush(stdout);
    // How many log entries are printed already: with 3 shown and 5 in the log, the next round
    // prints entries 3 and 4. This relies on nothing clearing the log.
    std::size_t shown = 0;
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // A copy, so printing does not hold up the server. It is taken after the sleep, so
        // requests that came in before a stop signal are still printed.
        auto log = peer->requests();
        for (; shown < log.size(); ++shown)
            std::printf("%s %s\n", log[shown].method.c_str(), log[shown].target.c_str());
        std::fflush(stdout);
    }
    return 0;
}
