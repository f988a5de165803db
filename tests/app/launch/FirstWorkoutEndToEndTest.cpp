// End to end: the real corvana binary plays the first workout from a script, against the content
// server peer running as a process of its own.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

fs::path sourceDataDir() {
    return fs::path(__FILE__).parent_path() / "data";
}

// The base URL the content peer announces on its first line.
std::string peerUrl(const fs::path& log) {
    return testsupport::announced(log, "CORVANA_CONTENT_URL=");
}

std::string lowercase(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The exercises of the first workout in the packaged English data, in order.
const std::vector<std::string> kFirstWorkoutExercises = {
    "Jumping jacks",
    "Wall sit",
    "Push-ups",
    "Abdominal crunches",
    "Step-ups onto a chair",
    "Squats",
    "Triceps dips on a chair",
    "Plank",
    "High knees running in place",
    "Lunges",
    "Push-up and rotation",
    "Side plank (right side)",
    "Side plank (left side)",
};

}  // namespace

TEST(FirstWorkoutEndToEnd, ScriptPlaysTheFirstWorkoutAgainstTheContentPeer) {
    fs::path build = buildDir();
    fs::path corvana = build / "corvana";
    fs::path peerBinary = build / "peers" / "content" / "content_peer";
    ASSERT_TRUE(fs::exists(corvana)) << "build the corvana target: " << corvana;
    ASSERT_TRUE(fs::exists(peerBinary)) << "build the content_peer target: " << peerBinary;
    fs::path script = sourceDataDir() / "first_workout.script";
    ASSERT_TRUE(fs::exists(script)) << script;

    const char* home = std::getenv("CORVANA_HOME");  // a fresh one per test process
    ASSERT_NE(home, nullptr);
    fs::path peerLog = fs::path(home) / "content_peer.log";
    fs::path transcriptPath = fs::path(home) / "transcript.txt";

    Child peer({peerBinary.string(), "--port", "0"}, {}, peerLog);
    ASSERT_TRUE(peer.started());
    std::string url = peerUrl(peerLog);
    ASSERT_FALSE(url.empty()) << readFile(peerLog);

    Child app({corvana.string(), "--fast", "--script", script.string()},
              {"CORVANA_CONTENT_URL=" + url, "LANGUAGE=en", "CORVANA_LOG_SYSLOG=0"},
              transcriptPath);
    ASSERT_TRUE(app.started());
    auto status = app.waitFor(std::chrono::seconds(100));
    std::string transcript = readFile(transcriptPath);
    ASSERT_TRUE(status.has_value())
        << "corvana did not finish:\n"
        << transcript.substr(transcript.size() > 4000 ? transcript.size() - 4000 : 0);
    EXPECT_EQ(*status, 0) << transcript.substr(transcript.size() > 8000 ? transcript.size() - 8000
                                                                        : 0);

    // Screens capitalize the titles their own way: compare without case.
    std::string lowered = lowercase(transcript);
    for (const auto& title : kFirstWorkoutExercises) {
        SCOPED_TRACE(title);
        EXPECT_NE(lowered.find(lowercase(title)), std::string::npos)
            << "no exercise '" << title << "'";
    }
    // The countdown cues: the tock at 4, 3 and 2 seconds left and the whistle at 1.
    EXPECT_NE(transcript.find("\u266a 1104"), std::string::npos);
    EXPECT_NE(transcript.find("\u266a smallSvist.m4a"), std::string::npos);
    EXPECT_EQ(transcript.find("error:"), std::string::npos);
    // Every file came from the peer.
    EXPECT_NE(readFile(peerLog).find("GET /corvana/video/"), std::string::npos);
}
