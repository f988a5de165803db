// End to end: what a person meets at the terminal, with the real corvana binary against the
// content server peer: the home list in Spanish read top to bottom with whole titles, on the
// share screen a tap under the photo sheet that names the sheet, and back that closes it, as it
// closes the share sheet, the mail composer, the calendar editor and the activity sheet.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/Image.h"
#include "support/ChildProcess.h"
#include "support/Transcript.h"

namespace {

namespace fs = std::filesystem;

using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

struct TerminalScriptRun {
    std::optional<int> status;
    std::string transcript;
};

// Runs corvana --fast with the script from data/ in a language, against a content peer.
TerminalScriptRun runScript(const std::string& scriptName, const std::string& language,
                            const std::vector<std::string>& environment = {}) {
    TerminalScriptRun run;
    const fs::path build = buildDir();
    const fs::path corvana = build / "corvana";
    const fs::path contentPeer = build / "peers" / "content" / "content_peer";
    for (const auto& binary : {corvana, contentPeer})
        EXPECT_TRUE(fs::exists(binary)) << "build " << binary;
    const char* home = std::getenv("CORVANA_HOME");
    EXPECT_NE(home, nullptr);
    if (!home) return run;
    // A photo library with a picture, so that "Add a photo" offers the albums.
    const fs::path photos = fs::path(home) / "photos";
    fs::create_directories(photos);
    EXPECT_TRUE(gfx::Image::filled(gfx::Color(0.2, 0.5, 0.8, 1), {900, 600})
                    ->writePng((photos / "beach.png").string())
                    .ok());
    const fs::path contentLog = fs::path(home) / "content_peer.log";
    const fs::path transcriptPath = fs::path(home) / "transcript.txt";
    Child content({contentPeer.string(), "--port", "0"}, {}, contentLog);
    EXPECT_TRUE(content.started());
    const std::string url = testsupport::announced(contentLog, "CORVANA_CONTENT_URL=");
    EXPECT_FALSE(url.empty()) << readFile(contentLog);
    if (url.empty()) return run;
    const fs::path script = fs::path(__FILE__).parent_path() / "data" / scriptName;
    std::vector<std::string> env = {"CORVANA_CONTENT_URL=" + url, "LANGUAGE=" + language,
                                    "CORVANA_LOG_SYSLOG=0",
                                    "CORVANA_PHOTO_LIBRARY_DIR=" + photos.string()};
    env.insert(env.end(), environment.begin(), environment.end());
    Child app({corvana.string(), "--fast", "--script", script.string()}, env, transcriptPath);
    EXPECT_TRUE(app.started());
    run.status = app.waitFor(std::chrono::seconds(120));
    run.transcript = readFile(transcriptPath);
    return run;
}

// The tile titles of the last home screen printed, in the order printed.
std::vector<std::string> tileTitles(const std::string& transcript) {
    std::vector<std::string> titles;
    const std::string marker = "Label 'workoutTitleLabel'";
    auto screen = transcript.rfind("--- screen at");
    for (auto at = transcript.find(marker, screen); at != std::string::npos;
         at = transcript.find(marker, at + 1)) {
        auto open = transcript.find("text=\"", at);
        auto close = transcript.find('"', open + 6);
        if (open == std::string::npos || close == std::string::npos) break;
        titles.push_back(transcript.substr(open + 6, close - open - 6));
    }
    return titles;
}

}  // namespace

TEST(TerminalEndToEnd, TheHomeListInSpanishReadsTopToBottomWithWholeTitles) {
    auto run = runScript("home_spanish.script", "es");
    ASSERT_TRUE(testsupport::ranCleanly(run.status, run.transcript));
    auto titles = tileTitles(run.transcript);
    ASSERT_GE(titles.size(), 2u) << testsupport::tail(run.transcript, 4000);
    EXPECT_EQ(titles[0], "ENTRENAMIENTO DE 7 MINUTOS");
    EXPECT_EQ(titles[1], "ENTRENAMIENTO DE 7 MINUTOS: SUAVE");
}

TEST(TerminalEndToEnd, ATapUnderTheShareSheetNamesItAndBackClosesIt) {
    auto run = runScript("covered_tap.script", "en");
    const std::string& transcript = run.transcript;
    ASSERT_TRUE(run.status.has_value()) << "corvana did not finish:\n"
                                        << testsupport::tail(transcript, 4000);
    // The one failed command is the covered tap.
    EXPECT_EQ(*run.status, 1) << testsupport::tail(transcript, 8000);
    EXPECT_NE(transcript.find("1 command(s) failed"), std::string::npos)
        << testsupport::tail(transcript, 8000);
    EXPECT_NE(transcript.find("error: tap: 'Share' is covered by ActionSheet"), std::string::npos)
        << testsupport::tail(transcript, 8000);
    // Back took the sheet away and left the share screen.
    const auto back = transcript.find("> back\n");
    ASSERT_NE(back, std::string::npos);
    const auto next = transcript.find("--- screen at", back);
    ASSERT_NE(next, std::string::npos);
    const auto after = transcript.find("\n> ", next);
    const std::string screen = transcript.substr(next, after - next);
    EXPECT_EQ(screen.find("Photo albums"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Share your result"), std::string::npos) << screen;
    // The home list, top to bottom.
    auto titles = tileTitles(transcript);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), "7-MINUTE WORKOUT");
}

// `help` lists the screen links; each `back` leaves what is in front as its Cancel would: the
// script waits for each to go and for the home screen to come back uncovered.
TEST(TerminalEndToEnd, HelpListsTheLinksAndBackClosesTheSheetsAndComposers) {
    // A mail account on the device, so that the sheet's Mail opens the composer.
    auto run = runScript("back_closes.script", "en", {"CORVANA_MAIL_ACCOUNT=1"});
    const std::string& transcript = run.transcript;
    ASSERT_TRUE(testsupport::ranCleanly(run.status, transcript));
    EXPECT_EQ(transcript.find("nothing to go back from"), std::string::npos);
    // help listed the links of the application and of both libraries that register some.
    for (const char* link : {"corvana://app/open/dialogs?workout_id=<id>", "corvana://qv/rate",
                             "corvana://social/collage"}) {
        SCOPED_TRACE(link);
        EXPECT_NE(transcript.find(std::string("  ") + link), std::string::npos);
    }
    // Each of the four was in front when back was typed.
    for (const char* shown : {"Mail", "Send", "Save", "Cancel"}) {
        SCOPED_TRACE(shown);
        EXPECT_NE(transcript.find(std::string("\"") + shown + "\""), std::string::npos);
    }
}
