// End to end: the real corvana binary plays the first workout and uses the share screen that
// follows, against the content server peer running as a process of its own. Share while signed
// out stops at the social login: closed, no social server is reached; signed in, the screen stays
// and the photo reaches the social peer.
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

// The last screen the transcript printed before the position `end`.
std::string shareScreenBefore(const std::string& transcript, std::size_t end) {
    const auto start = transcript.rfind("--- screen at", end);
    return start == std::string::npos ? std::string() : transcript.substr(start, end - start);
}

TEST(ShareEndToEnd, PhotoFromTheAlbumsAndShareWhileSignedOut) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::ContentPeer content;
    ASSERT_NO_FATAL_FAILURE(content.start(home));
    testsupport::ScriptRun app;
    const std::string library = testsupport::photoLibrary(home, {{"beach.png", {900, 600}}});
    const std::string camera =
        "CORVANA_CAMERA_PICTURE=" + (fs::path(home.string() + "-photos") / "beach.png").string();
    app.environment = {content.environment(), library, camera};
    app.limit = std::chrono::seconds(120);
    ASSERT_NO_FATAL_FAILURE(app.run(home, "share_result.script"));
    const std::string& transcript = app.transcript;
    // "add photo" brought the social library's capture sheet: the camera, the albums, Cancel.
    const auto sheet = transcript.find("> expect Camera");
    ASSERT_NE(sheet, std::string::npos);
    const std::string offered = shareScreenBefore(transcript, sheet);
    for (const char* source : {"title=\"Camera\"", "title=\"Photo albums\"", "title=\"Cancel\""})
        EXPECT_NE(offered.find(source), std::string::npos) << source << "\n" << offered;
    // The album offered the photo, which then filled the photo area.
    EXPECT_NE(transcript.find("title=\"beach.png\""), std::string::npos);
    EXPECT_NE(transcript.find("ImageView 'photoImageView' (20,80 280x280) image="),
              std::string::npos);
    // Share while signed out brought the social login (its close button) instead of an upload.
    const auto share = transcript.rfind("> tap Share");
    ASSERT_NE(share, std::string::npos);
    EXPECT_NE(transcript.find("title=\"Close\"", share), std::string::npos);
}

// The sign-in closes only its own screens: the share screen under it stays and uploads (its upload
// is bound to it weakly, so a screen closed with the sign-in would upload nothing), and then
// closes itself as a finished upload does.
TEST(ShareEndToEnd, SigningInFromShareKeepsTheScreenAndUploads) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(
        home, fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
                  "peers/crm/run_shell.json"));
    testsupport::ContentPeer content;
    ASSERT_NO_FATAL_FAILURE(content.start(home));
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    app.environment.push_back(content.environment());
    app.environment.push_back(testsupport::photoLibrary(home, {{"beach.png", {900, 600}}}));
    ASSERT_NO_FATAL_FAILURE(app.run(home, "share_signin.script"));
    const std::string& transcript = app.transcript;
    // Signed in, the photo went up from the share screen, which then closed onto the home screen.
    const auto signedIn = transcript.rfind("> tap loginButton");
    ASSERT_NE(signedIn, std::string::npos) << tail(transcript, 8000);
    EXPECT_NE(readFile(peers.socialLog).find("object/upload"), std::string::npos)
        << readFile(peers.socialLog);
    const auto quit = transcript.rfind("> quit");
    ASSERT_NE(quit, std::string::npos);
    EXPECT_EQ(shareScreenBefore(transcript, quit).find("Share your result"), std::string::npos)
        << tail(transcript, 4000);
}

}  // namespace
