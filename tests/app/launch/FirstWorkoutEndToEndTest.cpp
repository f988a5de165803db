// End to end: the real corvana binary plays the first workout from a script, against the content
// server peer running as a process of its own.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/Transcript.h"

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

// Whether the navigation bar showed `title`, wherever the bar placed it.
bool barShowed(const std::string& transcript, const std::string& title) {
    const std::string marker = "'navigationTitle' (";
    for (auto at = transcript.find(marker); at != std::string::npos;
         at = transcript.find(marker, at + 1)) {
        const auto close = transcript.find(')', at + marker.size());
        if (close != std::string::npos &&
            transcript.compare(close, title.size() + 9, ") text=\"" + title + "\"") == 0)
            return true;
    }
    return false;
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

// What a script run left behind.
struct WorkoutScriptRun {
    std::optional<int> status;
    std::string transcript;
    std::string peerLog;
};

// Runs corvana --fast with the script from data/ against a content peer of its own.
WorkoutScriptRun runScript(const std::string& scriptName, std::chrono::seconds limit) {
    WorkoutScriptRun run;
    fs::path build = buildDir();
    fs::path corvana = build / "corvana";
    fs::path peerBinary = build / "peers" / "content" / "content_peer";
    EXPECT_TRUE(fs::exists(corvana)) << "build the corvana target: " << corvana;
    EXPECT_TRUE(fs::exists(peerBinary)) << "build the content_peer target: " << peerBinary;
    fs::path script = sourceDataDir() / scriptName;
    EXPECT_TRUE(fs::exists(script)) << script;

    const char* home = std::getenv("CORVANA_HOME");  // a fresh one per test process
    EXPECT_NE(home, nullptr);
    if (!home) return run;
    fs::path peerLog = fs::path(home) / "content_peer.log";
    fs::path transcriptPath = fs::path(home) / "transcript.txt";

    Child peer({peerBinary.string(), "--port", "0"}, {}, peerLog);
    EXPECT_TRUE(peer.started());
    std::string url = peerUrl(peerLog);
    EXPECT_FALSE(url.empty()) << readFile(peerLog);
    if (url.empty()) return run;

    Child app({corvana.string(), "--fast", "--script", script.string()},
              {"CORVANA_CONTENT_URL=" + url, "LANGUAGE=en", "CORVANA_LOG_SYSLOG=0"},
              transcriptPath);
    EXPECT_TRUE(app.started());
    run.status = app.waitFor(limit);
    run.transcript = readFile(transcriptPath);
    run.peerLog = readFile(peerLog);
    return run;
}

}  // namespace

TEST(FirstWorkoutEndToEnd, ScriptPlaysTheFirstWorkoutAgainstTheContentPeer) {
    auto run = runScript("first_workout.script", std::chrono::seconds(100));
    const std::string& transcript = run.transcript;
    ASSERT_TRUE(testsupport::ranCleanly(run.status, transcript));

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
    EXPECT_EQ(testsupport::commandError(transcript), std::string::npos);
    // Every file came from the peer.
    EXPECT_NE(run.peerLog.find("GET /corvana/video/"), std::string::npos);
}

TEST(HomeTilesEndToEnd, EveryTileAndRowIsReachedFromTheTerminal) {
    auto run = runScript("home_tiles.script", std::chrono::seconds(100));
    const std::string& transcript = run.transcript;
    ASSERT_TRUE(testsupport::ranCleanly(run.status, transcript));
    // Each workout's own screen opened, by its title in the bar.
    for (const char* title : {"Core And Abs", "Legs And Glutes", "Cardio Blast",
                              "7-Minute Workout: Light", "7-Minute Workout"}) {
        SCOPED_TRACE(title);
        EXPECT_TRUE(barShowed(transcript, title));
    }
    // The last rows of two lists opened their exercise screens.
    EXPECT_TRUE(barShowed(transcript, "Glute bridge"));
    EXPECT_TRUE(barShowed(transcript, "Side plank (right side)"));
    // The tiles below the first three showed.
    for (const char* tile : {"MORE FROM NEVORIA", "COMING SOON"}) {
        SCOPED_TRACE(tile);
        EXPECT_NE(transcript.find(std::string("text=\"") + tile + "\""), std::string::npos);
    }
}

// Runs corvana with these arguments and environment, its output to `name` in the home; the exit
// status (none after 60 s) and the output.
std::pair<std::optional<int>, std::string> runCorvana(const std::vector<std::string>& arguments,
                                                      const std::vector<std::string>& environment,
                                                      const std::string& name) {
    std::vector<std::string> argv = {(buildDir() / "corvana").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    fs::path output = fs::path(std::getenv("CORVANA_HOME")) / name;
    Child app(argv, environment, output);
    EXPECT_TRUE(app.started());
    auto status = app.waitFor(std::chrono::seconds(60));
    return {status, readFile(output)};
}

// `corvana --version` answers without loading the media libraries: they load when media is first
// probed (the dynamic loader's own report lists every file it loads).
TEST(LaunchFootprint, VersionDoesNotLoadTheMediaLibraries) {
    ASSERT_TRUE(fs::exists(buildDir() / "corvana"));
    ASSERT_NE(std::getenv("CORVANA_HOME"), nullptr);
    auto [status, text] = runCorvana({"--version"}, {"LD_DEBUG=files"}, "version.txt");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << text;
    EXPECT_NE(text.find("corvana "), std::string::npos) << text;
    EXPECT_NE(text.find("libc.so"), std::string::npos) << "no loader report:\n" << text;
    for (const char* library : {"libavformat", "libavcodec", "libavutil"}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(text.find(library), std::string::npos);
    }
}

// A later launch that quits at once makes no network request and hashes nothing, so it never
// loads OpenSSL: libssl and libcrypto load on the first TLS connection or digest.
TEST(LaunchFootprint, LaterLaunchDoesNotLoadOpenSsl) {
    ASSERT_TRUE(fs::exists(buildDir() / "corvana"));
    const char* home = std::getenv("CORVANA_HOME");
    ASSERT_NE(home, nullptr);
    fs::path script = fs::path(home) / "quit.script";
    std::ofstream(script) << "quit\n";
    const std::vector<std::string> env = {"CORVANA_CONTENT_URL=http://127.0.0.1:9",
                                          "CORVANA_LOG_SYSLOG=0"};

    auto [firstStatus, firstText] = runCorvana({"--script", script.string()}, env, "first.txt");
    ASSERT_TRUE(firstStatus.has_value());
    ASSERT_EQ(*firstStatus, 0) << firstText;

    auto laterEnv = env;
    laterEnv.push_back("LD_DEBUG=files");
    auto [status, text] = runCorvana({"--script", script.string()}, laterEnv, "later.txt");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << text;
    EXPECT_NE(text.find("libc.so"), std::string::npos) << "no loader report:\n" << text;
    for (const char* library : {"libssl.so", "libcrypto.so", "libcurl.so"}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(text.find(library), std::string::npos);
    }
}

// The first workout on a fresh home reaches the first achievement: the share screen, its popup
// once the share screen has closed, then the achievements list from the side menu with the
// chain item reached.
TEST(AchievementsEndToEnd, FirstWorkoutReachesTheFirstAchievement) {
    auto run = runScript("first_workout_achievements.script", std::chrono::seconds(100));
    const std::string& transcript = run.transcript;
    ASSERT_TRUE(testsupport::ranCleanly(run.status, transcript));

    const auto share = transcript.find("text=\"Share your result\"");
    const auto popup = transcript.find("text=\"You finished your first workout!\"");
    const auto list = transcript.find("text=\"Workout streaks\"");
    ASSERT_NE(share, std::string::npos);
    ASSERT_NE(popup, std::string::npos);
    ASSERT_NE(list, std::string::npos);
    EXPECT_LT(popup, list);
    // The popup was nowhere on the screen until the share screen closed.
    const auto closed = transcript.find("> tap close");
    ASSERT_NE(closed, std::string::npos);
    EXPECT_LT(share, closed);
    EXPECT_LT(closed, popup);
    EXPECT_NE(transcript.find("image=iPhone_ach_circle_big.png"), std::string::npos);
    EXPECT_NE(transcript.find("text=\"My Achievements\""), std::string::npos);
    // The chain section counts one reached item, shown with its badge.
    const std::string after = transcript.substr(list > 200 ? list - 200 : 0);
    EXPECT_NE(after.find("text=\"1/6\""), std::string::npos);
    EXPECT_NE(after.find("image=iPhone_ach_circle.png"), std::string::npos);
}
