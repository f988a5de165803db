// End to end: the real corvana binary builds a workout, downloads everything and starts a ready
// workout from a script, against the content server peer running as a process of its own.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

// The titles in the navigation bar, in order, each once per run of equal ones.
std::vector<std::string> navigationTitles(const std::string& transcript) {
    const std::string marker = "'navigationTitle' (";
    std::vector<std::string> out;
    for (auto at = transcript.find(marker); at != std::string::npos;
         at = transcript.find(marker, at + 1)) {
        auto open = transcript.find("text=\"", at);
        auto close = open == std::string::npos ? open : transcript.find('"', open + 6);
        if (close == std::string::npos) break;
        std::string title = transcript.substr(open + 6, close - open - 6);
        if (out.empty() || out.back() != title) out.push_back(title);
    }
    return out;
}

std::string tail(const std::string& s, std::size_t n) {
    return s.substr(s.size() > n ? s.size() - n : 0);
}

TEST(BuilderEndToEnd, BuiltWorkoutDownloadAllAndAReadyWorkout) {
    const fs::path build = buildDir();
    const char* home = std::getenv("CORVANA_HOME");
    ASSERT_NE(home, nullptr);
    const fs::path peerLog = fs::path(home) / "content_peer.log";
    const fs::path transcriptPath = fs::path(home) / "builder.txt";
    Child peer({(build / "peers" / "content" / "content_peer").string(), "--port", "0"}, {},
               peerLog);
    ASSERT_TRUE(peer.started());
    const std::string url = testsupport::announced(peerLog, "CORVANA_CONTENT_URL=");
    ASSERT_FALSE(url.empty()) << readFile(peerLog);

    const fs::path script = fs::path(__FILE__).parent_path() / "data" / "builder.script";
    Child app({(build / "corvana").string(), "--fast", "--script", script.string()},
              {"CORVANA_CONTENT_URL=" + url, "LANGUAGE=en", "CORVANA_LOG_SYSLOG=0"},
              transcriptPath);
    ASSERT_TRUE(app.started());
    const std::optional<int> status = app.waitFor(std::chrono::seconds(240));
    const std::string transcript = readFile(transcriptPath);
    ASSERT_TRUE(status.has_value()) << "corvana did not finish:\n" << tail(transcript, 4000);
    EXPECT_EQ(*status, 0) << tail(transcript, 8000);
    EXPECT_EQ(transcript.find("error:"), std::string::npos) << tail(transcript, 8000);

    // The built workout in its new order: the moved Plank first, the deleted Push-Ups never.
    const auto titles = navigationTitles(transcript);
    auto plank = std::find(titles.begin(), titles.end(), "Plank");
    ASSERT_NE(plank, titles.end()) << testing::PrintToString(titles);
    auto rotation = std::find(plank, titles.end(), "Push-Up And Rotation");
    EXPECT_NE(rotation, titles.end()) << testing::PrintToString(titles);
    EXPECT_EQ(std::find(titles.begin(), rotation, "Push-Ups"), rotation);
    // Download-all finished, and the ready workout's player came up.
    EXPECT_NE(transcript.find("All exercise files are on your device."), std::string::npos);
    EXPECT_NE(std::find(rotation, titles.end(), "GET READY"), titles.end());
    EXPECT_NE(readFile(peerLog).find("GET /corvana/video/"), std::string::npos);
}

}  // namespace
