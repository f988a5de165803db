// End to end: the real corvana binary plays a workout with its timed questions from a script,
// opened by the dialogs screen link, against the content server peer.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

std::string tail(const std::string& s, std::size_t n) {
    return s.substr(s.size() > n ? s.size() - n : 0);
}

}  // namespace

TEST(DialogsEndToEnd, AWorkoutPlaysThroughItsTimedQuestions) {
    const fs::path home = std::getenv("CORVANA_HOME");
    const fs::path peerLog = home / "content_peer.log";
    const fs::path transcriptPath = home / "transcript.txt";
    const fs::path script = fs::path(__FILE__).parent_path() / "data" / "dialogs.script";

    Child peer({(buildDir() / "peers" / "content" / "content_peer").string(), "--port", "0"}, {},
               peerLog);
    ASSERT_TRUE(peer.started());
    const std::string url = testsupport::announced(peerLog, "CORVANA_CONTENT_URL=");
    ASSERT_FALSE(url.empty()) << readFile(peerLog);

    Child app({(buildDir() / "corvana").string(), "--fast", "--script", script.string()},
              {"CORVANA_CONTENT_URL=" + url, "LANGUAGE=en", "CORVANA_LOG_SYSLOG=0"},
              transcriptPath);
    ASSERT_TRUE(app.started());
    auto status = app.waitFor(std::chrono::seconds(200));
    const std::string transcript = readFile(transcriptPath);
    ASSERT_TRUE(status.has_value()) << "corvana did not finish:\n" << tail(transcript, 4000);
    EXPECT_EQ(*status, 0) << tail(transcript, 8000);
    EXPECT_EQ(transcript.find("error:"), std::string::npos) << tail(transcript, 8000);

    // The picker showed the fast tempo marked after the yes to "increase?".
    EXPECT_NE(transcript.find("'lbFast' (0,0 100x50) text=\"Fast\" highlighted"), std::string::npos)
        << tail(transcript, 8000);
    // The schedules' questions showed (the script waits for each and fails without it).
    EXPECT_NE(transcript.find("text=\"Are you tired?\""), std::string::npos);
    EXPECT_NE(transcript.find("text=\"Shall we speed the tempo up?\""), std::string::npos);
    // The last exercise played, and the share screen followed the end.
    EXPECT_NE(transcript.find("text=\"Side Plank (Left Side)\""), std::string::npos);
    EXPECT_NE(transcript.find("Share your result"), std::string::npos);
    EXPECT_NE(readFile(peerLog).find("GET /corvana/video/"), std::string::npos);
}
