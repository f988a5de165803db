// End to end: the real corvana binary plays a workout with its timed questions from a script,
// opened by the dialogs screen link, against the content server peer.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ScriptRuns.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::tail;

}  // namespace

TEST(DialogsEndToEnd, AWorkoutPlaysThroughItsTimedQuestions) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::ContentPeer content;
    ASSERT_NO_FATAL_FAILURE(content.start(home));
    testsupport::ScriptRun app;
    app.environment = {content.environment()};
    app.limit = std::chrono::seconds(200);
    ASSERT_NO_FATAL_FAILURE(app.run(home, "dialogs.script"));
    const std::string& transcript = app.transcript;

    // The picker showed the fast tempo marked after the yes to "increase?".
    EXPECT_NE(transcript.find("'lbFast' (0,0 100x50) text=\"Fast\" highlighted"), std::string::npos)
        << tail(transcript, 8000);
    // The schedules' questions showed (the script waits for each and fails without it).
    EXPECT_NE(transcript.find("text=\"Are you tired?\""), std::string::npos);
    EXPECT_NE(transcript.find("text=\"Shall we speed the tempo up?\""), std::string::npos);
    // The last exercise played, and the share screen followed the end.
    EXPECT_NE(transcript.find("text=\"Side Plank (Left Side)\""), std::string::npos);
    EXPECT_NE(transcript.find("Share your result"), std::string::npos);
    EXPECT_NE(readFile(content.log).find("GET /corvana/video/"), std::string::npos);
}
