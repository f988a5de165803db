// End to end: the real corvana binary builds a workout, downloads everything and starts a ready
// workout from a script, against the content server peer running as a process of its own.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptRuns.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::tail;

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

TEST(BuilderEndToEnd, BuiltWorkoutDownloadAllAndAReadyWorkout) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::ContentPeer content;
    ASSERT_NO_FATAL_FAILURE(content.start(home));
    testsupport::ScriptRun app;
    app.environment = {content.environment()};
    ASSERT_NO_FATAL_FAILURE(app.run(home, "builder.script"));
    const std::string& transcript = app.transcript;
    EXPECT_NE(transcript.find("check chosen list: ok"), std::string::npos);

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
    EXPECT_NE(readFile(content.log).find("GET /corvana/video/"), std::string::npos);
    // The ready workout shows its picture from the package.
    EXPECT_NE(transcript.find("iPhone_train_1@2x.png"), std::string::npos);
    for (auto at = transcript.find("cannot open image file"); at != std::string::npos;
         at = transcript.find("cannot open image file", at + 1)) {
        const std::string line = transcript.substr(at, transcript.find('\n', at) - at);
        EXPECT_EQ(line.find("_train_"), std::string::npos) << line;
    }
}

}  // namespace
