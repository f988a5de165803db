// End to end: the photo detail in the real corvana binary against the social and CRM peers: a
// Popular thumbnail on the list's third page opens it, the strip pages on and back, a comment goes
// from the page's comment button, and the page's name opens the author's profile, where ann
// follows him and finds herself among his followers.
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

TEST(DetailEndToEnd, ThumbnailPagingACommentTheAuthorAndFollow) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    ASSERT_NO_FATAL_FAILURE(app.run(home, "detail.script"));

    // Cy's count went from 0 to 1 at the tap.
    const auto followed = app.transcript.find("> tap Follow");
    ASSERT_NE(followed, std::string::npos);
    EXPECT_NE(app.transcript.find("Unfollow", followed), std::string::npos);

    const std::string social = readFile(peers.socialLog);
    std::size_t at = 0;
    for (const char* route : {"feed/top_week", "object/103/comment", "user/3/info", "user/3/follow",
                              "user/3/followers"}) {
        const auto found = social.find(route, at);
        EXPECT_NE(found, std::string::npos) << route << " (in this order)\n" << tail(social, 4000);
        if (found != std::string::npos) at = found;
    }
}

}  // namespace
