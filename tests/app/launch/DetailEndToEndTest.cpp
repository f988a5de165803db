// End to end: the photo detail in the real corvana binary against the social and CRM peers: a
// Popular thumbnail opens it, the strip pages on and back, a comment goes from the page's
// comment button, and the page's name opens the author's profile.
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

TEST(DetailEndToEnd, ThumbnailPagingACommentAndTheAuthor) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    ASSERT_NO_FATAL_FAILURE(app.run(home, "detail.script"));

    const std::string social = readFile(peers.socialLog);
    for (const char* route : {"feed/top_week", "object/102/comment"})
        EXPECT_NE(social.find(route), std::string::npos) << route << "\n" << tail(social, 4000);
}

}  // namespace
