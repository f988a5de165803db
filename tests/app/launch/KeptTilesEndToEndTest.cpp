// End to end: the home's workout tiles kept across launches. A later launch draws the tiles the
// last run listed before it opens the workout store; the store's list replaces them once the
// first screen is up, and is kept again. After a kill the next launch still finds them.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "app/workouts/KeptWorkoutList.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

std::string titleLabel(const std::string& title) {
    return "Label 'workoutTitleLabel' (15,15 290x50) text=\"" + title + "\"";
}

TEST(KeptTilesEndToEnd, TheTilesAreKeptAcrossLaunchesAndAKill) {
    testsupport::LaunchesOnOneHome launches;
    ASSERT_NO_FATAL_FAILURE(launches.start());
    const fs::path& quit = launches.quit;
    const fs::path keptFile = launches.home / "Library/Caches/HomeWorkouts.json";

    // The first launch lists the store's workouts and keeps them.
    const std::string first = testsupport::firstScreen(launches.run(quit));
    EXPECT_NE(first.find(titleLabel("7-MINUTE WORKOUT")), std::string::npos) << first;
    auto kept = KeptWorkoutList::parse(readFile(keptFile));
    ASSERT_TRUE(kept && !kept->empty());
    EXPECT_EQ(kept->front(), (KeptWorkout{1, "7-minute workout", "1"}));

    // Titles changed in the kept list show on the next launch's first screen: the tiles were
    // drawn from it. The store's list follows (the script waits for one of its titles), with the
    // packages the CRM peer sends, and is kept in its place.
    auto edited = *kept;
    for (std::size_t i = 0; i < edited.size(); ++i)
        if (!edited[i].title.empty()) edited[i].title = "Kept " + std::to_string(i + 1);
    std::ofstream(keptFile, std::ios::trunc) << KeptWorkoutList::text(edited);
    const std::string drawn = testsupport::firstScreen(launches.run("tiles_kept_turn.script"));
    EXPECT_NE(drawn.find(titleLabel("KEPT 1")), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find(titleLabel("7-MINUTE WORKOUT: LIGHT")), std::string::npos) << drawn;
    auto after = KeptWorkoutList::parse(readFile(keptFile));
    ASSERT_TRUE(after && !after->empty());
    for (const auto& w : *after) EXPECT_FALSE(w.title.starts_with("Kept ")) << w.title;

    // Killed once its first screen is up: the kept file stays whole (the CRM peer's packages may
    // have changed it meanwhile), and the next launch draws its first tile.
    const std::string killed =
        launches.killOnceShown("tiles_kept_killed.script", "workoutTitleLabel");
    ASSERT_NE(killed.find("workoutTitleLabel"), std::string::npos) << killed;
    auto left = KeptWorkoutList::parse(readFile(keptFile));
    ASSERT_TRUE(left && !left->empty());
    std::string leftTitle = left->front().title;
    for (char& c : leftTitle) c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string later = testsupport::firstScreen(launches.run(quit));
    EXPECT_NE(later.find(titleLabel(leftTitle)), std::string::npos) << later;
}

}  // namespace
