// The web host peer, by hand: webhost_peer. The mail relay over HTTPS with a CA made for this
// run; prints the environment that points the application at it, then each mail as it comes
// (address and subject only: the password field and the text are never printed).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <thread>

#include "platform/base/CommandLine.h"
#include "toolkit/TestCertificates.h"
#include "webhost/MailRelayPeer.h"

namespace {
std::atomic<bool> gStop{false};
}

int main(int argc, char** argv) {
    using Answer = peers::MailRelayPeer::Answer;
    const std::map<std::string, Answer> answers = {{"ok", Answer::Ok},
                                                   {"ok-newline", Answer::OkNewline},
                                                   {"no", Answer::No},
                                                   {"error", Answer::ServerError},
                                                   {"drop", Answer::Drop}};
    base::CommandLine app("Web host peer: the mail relay over HTTPS on 127.0.0.1");
    std::string answer = "ok";
    std::string password = "relay-secret";
    app.option("--answer", answer, "ok, ok-newline, no, error (500), drop",
               base::CommandLine::oneOf({"ok", "ok-newline", "no", "error", "drop"}));
    app.option("--password", password, "the relay password the application is given");
    if (auto status = app.parse(argc, argv)) return *status;

    std::signal(SIGINT, [](int) { gStop = true; });
    std::signal(SIGTERM, [](int) { gStop = true; });

    auto ca = peers::TestCertificateAuthority::create("Corvana Web Host Peer CA");
    auto peer = peers::MailRelayPeer::start(ca->issue({"localhost"}));
    if (!peer) return 1;
    peer->setAnswer(answers.at(answer));
    std::printf("CORVANA_WEB_HOST_URL=%s CORVANA_MAIL_RELAY_PASSWORD=%s CORVANA_CA_FILE=%s\n",
                peer->baseUrl().c_str(), password.c_str(), ca->caFile().c_str());
    std::fflush(stdout);
    std::size_t shown = 0;
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto log = peer->requests();
        for (; shown < log.size(); ++shown) {
            const auto& r = log[shown];
            std::printf("%s %s email=%s subject=%s password %s\n", r.method.c_str(), r.path.c_str(),
                        r.param("email").c_str(), r.param("subject").c_str(),
                        r.param("password") == password ? "matches" : "does not match");
        }
        std::fflush(stdout);
    }
    return 0;
}
