// The content server peer, by hand: content_peer --port 8088 --media DIR
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "content/ContentPeer.h"
#include "platform/base/CommandLine.h"

namespace {
// Set from the signal handlers and polled by the loop in main, so a signal does no more than flip
// a flag and the cleanup runs on the main thread.
std::atomic<bool> gStop{false};
}

int main(int argc, char** argv) {
    base::CommandLine app(
        "Content server peer: exercise sounds and videos over plain HTTP on 127.0.0.1");
    peers::ContentPeer::Options options;
    options.port = 8088;
    std::vector<std::string> faults;
    app.option("--port", options.port, "port (0: any free port)");
    app.option("--media", options.mediaDir, "folder with sound_<code>.mp3 and video.mp4",
               base::CommandLine::existingDirectory());
    app.option("--resources", options.resourcesDir,
               "folder with the fit_*.json exercise files (\"\": none)");
    app.option("--first-id", options.firstId, "first id served when there are no exercise files");
    app.option("--last-id", options.lastId, "last id served when there are no exercise files");
    app.option("--not-found", faults, "path pattern ('*' wildcards) answered with 404");
    // A status means the program should end here with that exit code; without one, the options
    // hold their final values.
    if (auto status = app.parse(argc, argv)) return *status;

    std::signal(SIGINT, [](int) { gStop = true; });
    std::signal(SIGTERM, [](int) { gStop = true; });

    auto peer = peers::ContentPeer::start(options);
    if (!peer) return 1;
    // The faults go in before the address is printed, so a client that waits for that line meets
    // them from its first request.
    for (const auto& pattern : faults) peer->script(pattern, peers::ContentFault::notFound());
    std::printf(
        "content server on %s: %zu sound ids x %zu languages, %zu video ids; "
        "CORVANA_CONTENT_URL=%s\n",
        peer->baseUrl().c_str(), peer->soundIds().size(), peers::ContentPeer::kLanguageCodes.size(),
        peer->videoIds().size(), peer->baseUrl().c_str());
    // Into a pipe stdout is fully buffered, and a process waiting for the address would not see it
    // without this flush.
    std::fflush(stdout);
    // Number of log entries already printed. It relies on the log growing only at its end: with 3
    // shown and 5 in the log, entries 3 and 4 are printed.
    std::size_t shown = 0;
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto log = peer->requests();
        for (; shown < log.size(); ++shown)
            std::printf("%s %s -> %d (%llu bytes)%s\n", log[shown].method.c_str(),
                        log[shown].path.c_str(), log[shown].status,
                        static_cast<unsigned long long>(log[shown].contentLength),
                        log[shown].faulted ? " [fault]" : "");
        std::fflush(stdout);
    }
    return 0;
}
