// End to end: the social feed in the real corvana binary against the social and CRM peers:
// signing in, the own feed, Popular and Female, a pull, adding a photo with a comment and the
// upload bar that ends with the new photo in the feed, and a comment written in the feed's
// inline bar.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "platform/gfx/Image.h"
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

TEST(FeedEndToEnd, OwnFeedFiltersPullAndAddAPhoto) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, dataDir() / "crm_settings.json"));
    const fs::path photos = home.string() + "-photos";
    fs::create_directories(photos);
    ASSERT_TRUE(gfx::Image::filled(gfx::Color(0.2, 0.6, 0.4, 1), {800, 600})
                    ->writePng((photos / "beach.png").string())
                    .ok());
    auto env = peers.environment;
    env.push_back("CORVANA_PHOTO_LIBRARY_DIR=" + photos.string());

    const fs::path transcriptPath = home.string() + "-feed.txt";
    Child app({(buildDir() / "corvana").string(), "--fast", "--script",
               (dataDir() / "feed.script").string()},
              env, transcriptPath);
    ASSERT_TRUE(app.started());
    const auto status = app.waitFor(std::chrono::seconds(240));
    const std::string transcript = readFile(transcriptPath);
    ASSERT_TRUE(status.has_value()) << "corvana did not finish:\n" << tail(transcript, 4000);
    EXPECT_EQ(*status, 0) << tail(transcript, 8000);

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

    // The inline bar's comment on photo 102 reached the peer, the share's went to the new photo.
    EXPECT_NE(social.find("object/102/comment"), std::string::npos) << tail(social, 4000);
    EXPECT_NE(social.find("/comment", social.find("object/add")), std::string::npos);
}

}  // namespace
