// End to end: photo capture and the before/after collage in the real corvana binary, against the
// social and CRM peers, with a photo library folder of two pictures.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// Each failed command with the screen printed before it.
std::string failures(const std::string& transcript) {
    std::string out;
    for (auto at = transcript.find("error:"); at != std::string::npos;
         at = transcript.find("error:", at + 1)) {
        auto from = at > 3000 ? at - 3000 : 0;
        out += transcript.substr(from, transcript.find('\n', at) - from) + "\n----\n";
    }
    return out;
}

TEST(CaptureEndToEnd, TheCollageLinkJoinsTwoPicturesFromTheAlbums) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, dataDir() / "crm_settings.json"));

    const fs::path photos = home.string() + "-photos";
    fs::create_directories(photos);
    ASSERT_TRUE(gfx::Image::filled(gfx::Color(0.9, 0.3, 0.2, 1), {900, 1200})
                    ->writePng((photos / "before.png").string())
                    .ok());
    ASSERT_TRUE(gfx::Image::filled(gfx::Color(0.2, 0.5, 0.8, 1), {1200, 900})
                    ->writePng((photos / "after.png").string())
                    .ok());
    auto env = peers.environment;
    env.push_back("CORVANA_PHOTO_LIBRARY_DIR=" + photos.string());

    const fs::path transcriptPath = home.string() + "-capture.txt";
    Child app({(buildDir() / "corvana").string(), "--fast", "--script",
               (dataDir() / "capture.script").string()},
              env, transcriptPath);
    ASSERT_TRUE(app.started());
    const auto status = app.waitFor(std::chrono::seconds(180));
    const std::string transcript = readFile(transcriptPath);
    ASSERT_TRUE(status.has_value()) << "corvana did not finish:\n" << tail(transcript, 4000);
    EXPECT_EQ(*status, 0) << failures(transcript);
    // Share with a side missing does nothing; with both, one picture, and the screen goes.
    EXPECT_NE(transcript.find("Made a picture of 612 × 612 pixels"), std::string::npos);
    EXPECT_NE(transcript.find("title=\"before.png\""), std::string::npos);
}

}  // namespace
