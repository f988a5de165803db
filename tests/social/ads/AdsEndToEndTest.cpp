// End to end: corvana against the social servers peer shows the ads server's launch message
// (a page from its content host) over the home screen, and a person closes it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "social/SocialPeer.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

// Found from the path of this source file, so the test needs the source tree in place when it
// runs.
fs::path dataDir() {
    return fs::path(__FILE__).parent_path() / "data";
}

// The last screen printed before the given command line of the transcript.
std::string screenBefore(const std::string& transcript, const std::string& command) {
    // Searches back from the first time the command appears. With "tap Close" the result runs from
    // the last screen heading before it up to the command itself. If the command is not there, the
    // last screen of the whole transcript is taken; with no screen at all the result is empty.
    auto end = transcript.find("> " + command);
    if (end == std::string::npos) end = transcript.size();
    auto start = transcript.rfind("--- screen at", end);
    return start == std::string::npos ? std::string() : transcript.substr(start, end - start);
}

TEST(AdsEndToEnd, TheLaunchMessageShowsOverTheHomeScreenAndCloses) {
    using peers::SocialPeer;
    auto peer = SocialPeer::start();
    ASSERT_TRUE(peer);
    // The app is pointed at the peer through its environment: host names, how they resolve, and
    // the certificate file to accept.
    const std::vector<std::string> env = {
        "LANGUAGE=en",
        "CORVANA_LOG_SYSLOG=0",
        "CORVANA_SSO_HOST=" + peer->hostWithPort(SocialPeer::kSSOHost),
        "CORVANA_SOCIAL_HOST=" + peer->hostWithPort(SocialPeer::kSocialHost),
        "CORVANA_ADS_HOST=" + peer->hostWithPort(SocialPeer::kAdsHost),
        "CORVANA_RESOLVE=" + peer->resolveOverrides(),
        "CORVANA_CA_FILE=" + peer->caFile()};
    // CORVANA_HOME must be set; the transcript is written beside that folder, not in it.
    const fs::path transcript = std::string(std::getenv("CORVANA_HOME")) + "-ads.txt";
    Child app({(buildDir() / "corvana").string(), "--script",
               (dataDir() / "ads_launch_message.script").string()},
              env, transcript);
    ASSERT_TRUE(app.started());
    // The script has to end by itself with exit code 0 within two minutes. On failure the
    // transcript is printed.
    EXPECT_EQ(app.waitFor(std::chrono::seconds(120)), 0) << readFile(transcript);
    const std::string out = readFile(transcript);

    const std::string shown = screenBefore(out, "tap Close");
    EXPECT_NE(shown.find("QVSBannerView"), std::string::npos) << out;
    EXPECT_NE(shown.find("Welcome to Corvana"), std::string::npos) << out;
    // The same banner must be gone from the last screen before the script quits.
    const std::string closed = screenBefore(out, "quit");
    EXPECT_EQ(closed.find("QVSBannerView"), std::string::npos) << out;

    // Counted from what the peer received, so a page loaded twice or a repeated confirmation fails
    // even if the screens look right.
    int pages = 0, confirmations = 0;
    for (const auto& r : peer->requests()) {
        if (r.path == "/content/welcome.html") ++pages;
        if (r.path == "/api/v2/message/1") ++confirmations;
    }
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(confirmations, 1) << "the first showing is confirmed with the server";
}

}  // namespace
