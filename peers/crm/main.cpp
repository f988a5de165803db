// The CRM server peer, by hand: crm_peer --tls-port 7778 --plain-port 7777
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "crm/CrmPeer.h"
#include "platform/base/CommandLine.h"

namespace {
// Set by the signal handlers and polled by main's last loop. The handlers do nothing else, since
// very little may be done within a signal handler.
std::atomic<bool> gStop{false};
}

int main(int argc, char** argv) {
    base::CommandLine app(
        "CRM server peer: framed protobuf envelopes over TLS and plain TCP on 127.0.0.1");
    int tlsPort = 7778;
    int plainPort = 7777;
    std::string host = "localhost";
    app.option("--tls-port", tlsPort, "TLS port (0: any free port, -1: none)");
    app.option("--plain-port", plainPort, "plain TCP port (0: any free port, -1: none)");
    app.option("--host", host, "host name the test certificate is issued for");
    std::string settingsFile;
    app.option("--settings", settingsFile,
               "JSON object of setting id -> value that GetUserOffers answers with");
    std::vector<std::string> extraFiles;
    app.option("--add-settings", extraFiles,
               "JSON object of setting id -> value added to what GetUserOffers answers with");
    std::size_t largeSettings = 0;
    app.option("--large-settings", largeSettings,
               "answer GetUserOffers with this many settings (replies too large to handle)");
    // A status from the parser ends the program with that exit code, before any port is opened.
    if (auto status = app.parse(argc, argv)) return *status;

    std::signal(SIGINT, [](int) { gStop = true; });
    std::signal(SIGTERM, [](int) { gStop = true; });

    // Made before the peers start, so that they answer with it from their first request.
    const std::string large =
        largeSettings > 0 ? peers::CrmPeer::largeSettingsPayload(largeSettings) : std::string();
    // Declared outside the blocks that fill them, so that the authority and both peers live until
    // main returns. They are destroyed in reverse order: the peers first, then the authority.
    std::shared_ptr<peers::TestCertificateAuthority> ca;
    std::unique_ptr<peers::CrmPeer> tls;
    std::unique_ptr<peers::CrmPeer> plain;
    // Zero passes this test and asks for any free port, which is why the port printed is the
    // peer's own and not the option's value.
    if (tlsPort >= 0) {
        ca = peers::TestCertificateAuthority::create("Corvana CRM Peer CA");
        tls = peers::CrmPeer::startTls(ca->issue({host, "localhost"}), tlsPort);
        if (!tls) return 1;
        std::printf("TLS on 127.0.0.1:%d; trust CORVANA_CA_FILE=%s\n", tls->port(),
                    ca->caFile().c_str());
    }
    if (plainPort >= 0) {
        plain = peers::CrmPeer::startTcp(plainPort);
        if (!plain) return 1;
        std::printf("plain TCP on 127.0.0.1:%d\n", plain->port());
    }
    // A file that cannot be opened gives empty text here, and settingsPayload decides what becomes
    // of it. The message names the file, because several can be given.
    auto readSettings = [](const std::string& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        auto payload = peers::CrmPeer::settingsPayload(text.str());
        if (!payload)
            std::fprintf(stderr, "crm_peer: %s is no JSON object of settings\n", file.c_str());
        return payload;
    };
    // The large reply takes precedence: clearing the file options makes the block below skip
    // itself, so it cannot replace this reply.
    if (largeSettings > 0) {
        settingsFile.clear();
        extraFiles.clear();
        // A peer that was turned off is a null pointer here and is passed over.
        for (auto* peer : {tls.get(), plain.get()}) {
            if (!peer) continue;
            peers::CrmReply reply;
            reply.payload = large;
            peer->setReply(peers::crm_action::kGetUserOffers, reply);
        }
    }
    // With --settings the file replaces the default settings; with --add-settings alone the
    // defaults stay and the files are appended to them. One file that does not read ends the
    // program.
    if (!settingsFile.empty() || !extraFiles.empty()) {
        auto payload =
            settingsFile.empty()
                ? std::optional(peers::CrmPeer::defaultPayload(peers::crm_action::kGetUserOffers))
                : readSettings(settingsFile);
        if (!payload) return 1;
        // Repeated fields of serialized messages join by concatenation.
        for (const auto& file : extraFiles) {
            auto extra = readSettings(file);
            if (!extra) return 1;
            *payload += *extra;
        }
        for (auto* peer : {tls.get(), plain.get()}) {
            if (!peer) continue;
            peers::CrmReply reply;
            reply.payload = *payload;
            peer->setReply(peers::crm_action::kGetUserOffers, reply);
        }
    }
    // Every received envelope, decoded, one line each.
    auto print = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        // Flushed line by line, so that a reader at the other end of a pipe sees each envelope as
        // it comes.
        std::fflush(stdout);
    };
    if (tls) tls->setFrameObserver(print);
    if (plain) plain->setFrameObserver(print);
    // Pushes out the port lines printed above, which a script may be waiting for.
    std::fflush(stdout);
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Reached within about 100 ms of a signal, the length of one sleep. Returning normally lets
    // the destructors of the peers run.
    return 0;
}
