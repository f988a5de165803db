// End to end: the profile in the real corvana binary against the social and CRM peers: the own
// profile from the menu, its followers, another person's profile from that list, Follow and
// that person's followers.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::tail;

TEST(ProfileEndToEnd, OwnProfileFollowersAnotherProfileAndFollow) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    ASSERT_NO_FATAL_FAILURE(app.run(home, "profile.script"));
    const std::string& transcript = app.transcript;
    EXPECT_NE(transcript.find("check own profile: ok"), std::string::npos)
        << tail(transcript, 4000);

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
