// End to end: the profile in the real corvana binary against the social and CRM peers: the own
// profile from the menu, its followers, another person's profile from that list, Follow and
// that person's followers.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

fs::path dataDir() {
    return fs::path(__FILE__).parent_path() / "data";
}

std::string tail(const std::string& s, std::size_t n) {
    return s.substr(s.size() > n ? s.size() - n : 0);
}

TEST(ProfileEndToEnd, OwnProfileFollowersAnotherProfileAndFollow) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, dataDir() / "crm_settings.json"));

    const fs::path transcriptPath = home.string() + "-profile.txt";
    Child app({(buildDir() / "corvana").string(), "--fast", "--script",
               (dataDir() / "profile.script").string()},
              peers.environment, transcriptPath);
    ASSERT_TRUE(app.started());
    const auto status = app.waitFor(std::chrono::seconds(240));
    const std::string transcript = readFile(transcriptPath);
    ASSERT_TRUE(status.has_value()) << "corvana did not finish:\n" << tail(transcript, 4000);
    EXPECT_EQ(*status, 0) << tail(transcript, 8000);

    // Cy's count went from 0 to 1 at the tap.
    const auto followed = transcript.find("> tap Follow");
    ASSERT_NE(followed, std::string::npos);
    EXPECT_NE(transcript.find("Unfollow", followed), std::string::npos);

    const std::string social = readFile(peers.socialLog);
    for (const char* route : {"user/1/info", "user/1/objects", "user/1/followers", "user/3/info",
                              "user/3/follow", "user/3/followers"})
        EXPECT_NE(social.find(route), std::string::npos) << route << "\n" << tail(social, 4000);
    EXPECT_LT(social.find("user/3/follow"), social.rfind("user/3/followers"));
}

}  // namespace
