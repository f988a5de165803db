// End to end: the home's workout tiles kept across launches. A later launch draws the tiles the
// last run listed before it opens the workout store; the store's list replaces them once the
// first screen is up, and is kept again. After a kill the next launch still finds them.
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "app/workouts/KeptWorkoutList.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

std::string titleLabel(const std::string& title) {
    return "Label 'workoutTitleLabel' (15,15 290x50) text=\"" + title + "\"";
}

TEST(HomeTilesEndToEnd, TheTilesAreKeptAcrossLaunchesAndAKill) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
    const fs::path quit = testsupport::quitScript(home);
    auto launch = [&](const fs::path& script) {
        testsupport::ScriptRun app;
        app.environment = peers.environment;
        app.run(home, script);
        return app.transcript;
    };
    const fs::path keptFile = home / "Library/Caches/HomeWorkouts.json";

    // The first launch lists the store's workouts and keeps them.
    const std::string first = testsupport::firstScreen(launch(quit));
    EXPECT_NE(first.find(titleLabel("7-MINUTE WORKOUT")), std::string::npos) << first;
    auto kept = KeptWorkoutList::parse(readFile(keptFile));
    ASSERT_TRUE(kept && !kept->empty());
    EXPECT_EQ(kept->front(), (KeptWorkout{1, "7-minute workout", "1"}));

    // A title changed in the kept list shows on the next launch's first screen: the tiles were
    // drawn from it. The store's list follows (with the packages the CRM peer sends), and is
    // kept in its place.
    auto edited = *kept;
    edited.front().title = "Kept on disk";
    std::ofstream(keptFile, std::ios::trunc) << KeptWorkoutList::text(edited);
    const std::string turned = launch("tiles_kept_turn.script");
    const auto drawn = turned.find(titleLabel("KEPT ON DISK"));
    EXPECT_LT(drawn, testsupport::firstScreen(turned).size()) << turned;
    const auto lastEdited = turned.rfind(titleLabel("KEPT ON DISK"));
    EXPECT_NE(turned.find("Label 'workoutTitleLabel'", turned.find("\n> ", lastEdited)),
              std::string::npos)
        << "the store's tiles follow\n"
        << turned;
    auto after = KeptWorkoutList::parse(readFile(keptFile));
    ASSERT_TRUE(after && !after->empty());
    for (const auto& w : *after) EXPECT_NE(w.title, "Kept on disk");
    std::string shownTitle = after->front().title;
    for (char& c : shownTitle) c = char(std::toupper(static_cast<unsigned char>(c)));

    // Killed once its first screen is up: the next launch draws the same tiles.
    const fs::path killedText = home.string() + "-tiles_kept_killed.txt";
    testsupport::Child killed({(testsupport::buildDir() / "corvana").string(), "--script",
                               (testsupport::launchData() / "tiles_kept_killed.script").string()},
                              peers.environment, killedText);
    ASSERT_TRUE(killed.started());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (readFile(killedText).find(titleLabel(shownTitle)) == std::string::npos &&
           std::chrono::steady_clock::now() < limit &&
           !killed.waitFor(std::chrono::milliseconds(100)))
        ;
    ASSERT_NE(readFile(killedText).find(titleLabel(shownTitle)), std::string::npos)
        << readFile(killedText);
    killed.killWith(SIGKILL);

    const std::string later = testsupport::firstScreen(launch(quit));
    EXPECT_NE(later.find(titleLabel(shownTitle)), std::string::npos) << later;
    EXPECT_EQ(KeptWorkoutList::parse(readFile(keptFile)), after);
}

}  // namespace
