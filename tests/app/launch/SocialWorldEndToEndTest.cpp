// End to end: the social world a run leaves is there at the next run on the same home. The social
// peer keeps its world in the home's "peers/social" folder (as scripts/run starts it) and is
// started anew for each run: a first run signs in and likes, comments, shares a photo and follows;
// the second finds all of it at the same addresses, pictures included, then adds to it and is
// killed with the peer; the third finds that too.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::tail;

// The peers for one run of corvana, the social one on the home's kept world.
struct KeptWorldRun {
    void startPeers(const fs::path& home) {
        peers = std::make_unique<testsupport::CrmPeers>();
        ASSERT_NO_FATAL_FAILURE(peers->start(home, testsupport::launchData() / "crm_settings.json",
                                             false, {},
                                             {"--state", (home / "peers/social").string()}));
        // "social servers on port N, pictures on port M; ...", after what the peer said of
        // its kept world.
        const std::string log = readFile(peers->socialLog);
        const auto line = log.find("social servers on port ");
        ASSERT_NE(line, std::string::npos) << log;
        ports = log.substr(line, log.find(';', line) - line);
    }
    std::vector<std::string> environment(const fs::path& home) const {
        auto env = peers->environment;
        env.push_back(testsupport::photoLibrary(home, {{"beach.png", {800, 600}}}));
        return env;
    }
    std::unique_ptr<testsupport::CrmPeers> peers;
    std::string ports;
};

// Whether the screens showed the shared photo (200) with its picture.
bool showedThePicture(const std::string& transcript) {
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);)
        if (line.find("[Photo 200]") != std::string::npos &&
            line.find(" image=") != std::string::npos)
            return true;
    return false;
}

void expectNoNetworkAlert(const std::string& transcript) {
    EXPECT_EQ(transcript.find("The network is not available"), std::string::npos)
        << tail(transcript, 3000);
}

TEST(SocialWorldEndToEnd, ALaterRunMeetsTheWorldTheLastOneLeftAlsoAfterAKill) {
    const fs::path home = std::getenv("CORVANA_HOME");
    KeptWorldRun first;
    ASSERT_NO_FATAL_FAILURE(first.startPeers(home));
    testsupport::ScriptRun app;
    app.environment = first.environment(home);
    ASSERT_NO_FATAL_FAILURE(app.run(home, "social_world_first.script"));
    first.peers.reset();  // the peers stop as scripts/run stops them

    // The same addresses, still signed in, everything there; then more, and a kill of both.
    KeptWorldRun second;
    ASSERT_NO_FATAL_FAILURE(second.startPeers(home));
    EXPECT_EQ(second.ports, first.ports);
    const std::string secondText = testsupport::playThenKill(
        {"--fast", "--script", (testsupport::launchData() / "social_world_second.script").string()},
        second.environment(home), home.string() + "-second.txt",
        [](const std::string& shown) { return shown.find("> wait 600") != std::string::npos; },
        std::chrono::seconds(180));
    ASSERT_NE(secondText.find("> wait 600"), std::string::npos) << tail(secondText, 4000);
    EXPECT_EQ(secondText.find("error:"), std::string::npos) << tail(secondText, 4000);
    EXPECT_TRUE(showedThePicture(secondText)) << "the shared photo's picture, at its kept address";
    expectNoNetworkAlert(secondText);
    second.peers->social->killWith(SIGKILL);
    second.peers.reset();

    KeptWorldRun third;
    ASSERT_NO_FATAL_FAILURE(third.startPeers(home));
    EXPECT_EQ(third.ports, first.ports);
    testsupport::ScriptRun after;
    after.environment = third.environment(home);
    ASSERT_NO_FATAL_FAILURE(after.run(home, "social_world_third.script"));
    EXPECT_TRUE(showedThePicture(after.transcript));
    expectNoNetworkAlert(after.transcript);
}

}  // namespace
