// End to end: photo capture and the before/after collage in the real corvana binary, against the
// social and CRM peers, with a photo library folder of two pictures.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"

namespace {

namespace fs = std::filesystem;

TEST(CaptureEndToEnd, TheCollageLinkJoinsTwoPicturesFromTheAlbums) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));

    testsupport::ScriptRun app;
    app.environment = peers.environment;
    app.environment.push_back(
        testsupport::photoLibrary(home, {{"before.png", {900, 1200}}, {"after.png", {1200, 900}}}));
    app.limit = std::chrono::seconds(180);
    ASSERT_NO_FATAL_FAILURE(app.run(home, "capture.script"));
    const std::string& transcript = app.transcript;
    // Share with a side missing does nothing; with both, one picture, and the screen goes.
    EXPECT_NE(transcript.find("Made a picture of 612 × 612 pixels"), std::string::npos);
    EXPECT_NE(transcript.find("title=\"before.png\""), std::string::npos);
}

}  // namespace
