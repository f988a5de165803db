// End to end: the social feed in the real corvana binary against the social and CRM peers:
// signing in, the own feed, Popular and Female, a pull, adding a photo with a comment and the
// upload bar that ends with the new photo in the feed.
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

TEST(FeedEndToEnd, OwnFeedFiltersPullAndAddAPhoto) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    app.environment.push_back(testsupport::photoLibrary(home, {{"beach.png", {800, 600}}}));
    ASSERT_NO_FATAL_FAILURE(app.run(home, "feed.script"));
    const std::string& transcript = app.transcript;

    // Long cells on the own feed, thumbnails on Popular with the gender chosen.
    EXPECT_NE(transcript.find("id=QVSPhotosCollectionCell_identifier"), std::string::npos);
    EXPECT_NE(transcript.find("QVSPhotosCollectionCell (0,0 105x105)"), std::string::npos);
    EXPECT_NE(transcript.find("'genderButton' (250,7 70x30) title=\"Women\""), std::string::npos);
    // The bar showed after Share.
    const auto shared = transcript.find("> tap shareButton");
    ASSERT_NE(shared, std::string::npos);
    EXPECT_NE(transcript.find("QVSUploadProgressView 'progressView'", shared), std::string::npos);

    const std::string social = readFile(peers.socialLog);
    for (const char* route : {"user/feed", "feed/top_week", "object/102/unlike", "object/102/like",
                              "object/upload", "object/add", "/comment"})
        EXPECT_NE(social.find(route), std::string::npos) << route << "\n" << tail(social, 4000);
    EXPECT_LT(social.find("object/upload"), social.find("object/add"));
}

}  // namespace
