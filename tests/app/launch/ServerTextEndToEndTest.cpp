// End to end: names from a server that carry terminal control sequences reach the transcript of
// the real corvana binary only as escapes.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"

namespace {

TEST(ServerTextEndToEnd, ControlSequencesInANameNeverReachTheTerminal) {
    const std::filesystem::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json",
                                        false, {}, {"--hostile-names"}));
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    ASSERT_NO_FATAL_FAILURE(app.run(home, "server_text.script"));
    const std::string& transcript = app.transcript;
    EXPECT_NE(transcript.find("Bo \\x1b[2J\\x1b]0;PWNED\\x07Evil\\x1b[31mRed\\x1b]52;c;aGk=\\x07"
                              "\\u009b1m"),
              std::string::npos)
        << testsupport::tail(transcript, 4000);
    for (const char* raw : {"\x1b", "\x07", "\xc2\x9b"})
        EXPECT_EQ(transcript.find(raw), std::string::npos) << int(static_cast<unsigned char>(*raw));
}

}  // namespace
