// End to end: the real corvana binary plays the first workout and uses the share screen that
// follows, against the content server peer running as a process of its own. Share while signed
// out stops at the social login: closed, no social server is reached; signed in, the screen stays
// and the photo reaches the social peer.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

std::string tail(const std::string& s, std::size_t n) {
    return s.substr(s.size() > n ? s.size() - n : 0);
}

// The last screen the transcript printed before the position `end`.
std::string screenBefore(const std::string& transcript, std::size_t end) {
    const auto start = transcript.rfind("--- screen at", end);
    return start == std::string::npos ? std::string() : transcript.substr(start, end - start);
}

TEST(ShareEndToEnd, PhotoFromTheAlbumsAndShareWhileSignedOut) {
    const fs::path build = buildDir();
    const fs::path corvana = build / "corvana";
    const fs::path contentPeer = build / "peers" / "content" / "content_peer";
    for (const auto& binary : {corvana, contentPeer})
        ASSERT_TRUE(fs::exists(binary)) << "build " << binary;
    const fs::path script = fs::path(__FILE__).parent_path() / "data" / "share_result.script";
    const char* home = std::getenv("CORVANA_HOME");
    ASSERT_NE(home, nullptr);

    const fs::path photos = fs::path(home) / "photos";
    fs::create_directories(photos);
    ASSERT_TRUE(gfx::Image::filled(gfx::Color(0.2, 0.5, 0.8, 1), {900, 600})
                    ->writePng((photos / "beach.png").string())
                    .ok());

    const fs::path contentLog = fs::path(home) / "content_peer.log";
    const fs::path transcriptPath = fs::path(home) / "transcript.txt";
    Child content({contentPeer.string(), "--port", "0"}, {}, contentLog);
    ASSERT_TRUE(content.started());
    const std::string contentUrl = testsupport::announced(contentLog, "CORVANA_CONTENT_URL=");
    ASSERT_FALSE(contentUrl.empty()) << readFile(contentLog);
    const std::vector<std::string> env = {"CORVANA_CONTENT_URL=" + contentUrl, "LANGUAGE=en",
                                          "CORVANA_LOG_SYSLOG=0",
                                          "CORVANA_PHOTO_LIBRARY_DIR=" + photos.string()};

    Child app({corvana.string(), "--fast", "--script", script.string()}, env, transcriptPath);
    ASSERT_TRUE(app.started());
    const auto status = app.waitFor(std::chrono::seconds(120));
    const std::string transcript = readFile(transcriptPath);
    ASSERT_TRUE(status.has_value()) << "corvana did not finish:\n" << tail(transcript, 4000);
    EXPECT_EQ(*status, 0) << tail(transcript, 8000);
    EXPECT_EQ(transcript.find("error:"), std::string::npos) << tail(transcript, 8000);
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
    const fs::path build = buildDir();
    const fs::path home = std::getenv("CORVANA_HOME");
    const fs::path photos = home / "photos";
    fs::create_directories(photos);
    ASSERT_TRUE(gfx::Image::filled(gfx::Color(0.2, 0.5, 0.8, 1), {900, 600})
                    ->writePng((photos / "beach.png").string())
                    .ok());
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(
        home, fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
                  "peers/crm/run_shell.json"));
    const fs::path contentLog = home / "content_peer.log";
    Child content({(build / "peers/content/content_peer").string(), "--port", "0"}, {}, contentLog);
    ASSERT_TRUE(content.started());
    const std::string contentUrl = testsupport::announced(contentLog, "CORVANA_CONTENT_URL=");
    ASSERT_FALSE(contentUrl.empty()) << readFile(contentLog);
    auto env = peers.environment;
    env.push_back("CORVANA_CONTENT_URL=" + contentUrl);
    env.push_back("CORVANA_PHOTO_LIBRARY_DIR=" + photos.string());

    const fs::path script = fs::path(__FILE__).parent_path() / "data" / "share_signin.script";
    const fs::path transcriptPath = home / "transcript.txt";
    Child app({(build / "corvana").string(), "--fast", "--script", script.string()}, env,
              transcriptPath);
    ASSERT_TRUE(app.started());
    const auto status = app.waitFor(std::chrono::seconds(240));
    const std::string transcript = readFile(transcriptPath);
    ASSERT_TRUE(status.has_value()) << "corvana did not finish:\n" << tail(transcript, 4000);
    EXPECT_EQ(*status, 0) << tail(transcript, 8000);
    // Signed in, the photo went up from the share screen, which then closed onto the home screen.
    const auto signedIn = transcript.rfind("> tap loginButton");
    ASSERT_NE(signedIn, std::string::npos) << tail(transcript, 8000);
    EXPECT_NE(readFile(peers.socialLog).find("object/upload"), std::string::npos)
        << readFile(peers.socialLog);
    const auto quit = transcript.rfind("> quit");
    ASSERT_NE(quit, std::string::npos);
    EXPECT_EQ(screenBefore(transcript, quit).find("Share your result"), std::string::npos)
        << tail(transcript, 4000);
}

}  // namespace
