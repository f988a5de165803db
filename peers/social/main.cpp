// The social servers peer, by hand: social_peer. Prints the environment that points the
// application at it (hosts, resolve overrides, the CA file to trust).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CommandLine.h"
#include "social/SocialPeer.h"

namespace {
std::atomic<bool> gStop{false};

// One line a request; a page's cursor, size and gender follow the path.
void printRequest(const peers::PeerRequest& r) {
    std::string line = r.method + " " + r.header("host") + r.path;
    for (const char* name : {"count", "from_id", "gender"})
        if (std::string value = r.param(name); !value.empty())
            line += std::string(" ") + name + "=" + value;
    std::printf("%s\n", line.c_str());
}
}  // namespace

int main(int argc, char** argv) {
    base::CommandLine app("Social servers peer: SSO, social and ads over HTTPS on 127.0.0.1");
    bool noMessages = false;
    app.flag("--no-messages", noMessages,
             "serve no in-app messages (the seeded launch message covers the home screen)");
    bool hostileNames = false;
    app.flag("--hostile-names", hostileNames,
             "fault: Bo's name carries terminal control sequences (clear screen, window title, "
             "clipboard, C1 CSI)");
    std::vector<std::string> redirects;
    app.option("--redirect-elsewhere", redirects,
               "fault: PATTERN=STATUS:http|https answers the API paths matching PATTERN "
               "(\"user/login\", \"feed/*\") with a redirect to the other host",
               {[](const std::string& text) {
                    auto eq = text.find('='), colon = text.rfind(':');
                    bool ok = eq != std::string::npos && colon != std::string::npos && colon > eq;
                    return ok ? std::string() : std::string("expected PATTERN=STATUS:http|https");
                },
                ""});
    std::string state;
    app.option("--state", state,
               "keep the world in this folder (made when missing) and take its ports again: a "
               "later run goes on from what the last one left (default: a seeded world)");
    if (auto status = app.parse(argc, argv)) return *status;

    std::signal(SIGINT, [](int) { gStop = true; });
    std::signal(SIGTERM, [](int) { gStop = true; });

    auto peer = peers::SocialPeer::start({}, {}, state);
    if (!peer) return 1;
    if (noMessages) peer->setMessages("[]");
    if (hostileNames)
        peer->renameUser(2,
                         "Bo \x1b[2J\x1b]0;PWNED\x07"
                         "Evil\x1b[31mRed\x1b]52;c;aGk=\x07\xc2\x9b"
                         "1m");
    for (const auto& fault : redirects) {
        auto eq = fault.find('='), colon = fault.rfind(':');
        int status = std::atoi(fault.substr(eq + 1, colon - eq - 1).c_str());
        auto where = fault.substr(colon + 1) == "https" ? peers::SocialPeer::Elsewhere::Https
                                                        : peers::SocialPeer::Elsewhere::PlainHttp;
        peer->redirectElsewhere(fault.substr(0, eq), status, where);
    }
    std::printf("social servers on port %d, pictures on port %d; sign in as ann@halvio.test / %s\n",
                peer->port(), peer->imagesPort(), peers::SocialPeer::kSeedPassword);
    // The pictures' addresses name their port: what the application stored from the last run
    // points at the old one until its lists are loaded again.
    if (peer->keptImagesPort() && peer->keptImagesPort() != peer->imagesPort())
        std::printf(
            "the last run's pictures port %d is taken: pictures the application kept "
            "from it show again once their lists reload\n",
            peer->keptImagesPort());
    std::printf(
        "CORVANA_SSO_HOST=%s CORVANA_SOCIAL_HOST=%s CORVANA_ADS_HOST=%s "
        "CORVANA_RESOLVE=%s CORVANA_CA_FILE=%s\n",
        peer->hostWithPort(peers::SocialPeer::kSSOHost).c_str(),
        peer->hostWithPort(peers::SocialPeer::kSocialHost).c_str(),
        peer->hostWithPort(peers::SocialPeer::kAdsHost).c_str(), peer->resolveOverrides().c_str(),
        peer->caFile().c_str());
    std::fflush(stdout);
    // Each request is in the log before its answer leaves: whoever has a reply finds its line.
    peer->setRequestObserver([](const peers::PeerRequest& r) {
        printRequest(r);
        std::fflush(stdout);
    });
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
