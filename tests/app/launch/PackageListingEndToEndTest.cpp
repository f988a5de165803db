// End to end: the package's root listing kept across launches. A launch that lists the package's
// root keeps the listing in the home's caches; a later launch reads it back rather than listing
// and keeping it again, and draws the same first screen; a damaged one is listed again and kept
// anew. A launch killed after keeping it leaves it whole for the next one.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "platform/base/Bundle.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

// The file's inode: a listing kept again is a new file renamed over the old one.
ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A first screen without its header line, which says when it was drawn.
std::string screen(const std::string& transcript) {
    const std::string first = testsupport::firstScreen(transcript);
    return first.substr(first.find('\n') + 1);
}

TEST(PackageListingEndToEnd, TheRootListingIsKeptAcrossLaunchesAndAKill) {
    testsupport::LaunchesOnOneHome launches;
    ASSERT_NO_FATAL_FAILURE(launches.start());
    const fs::path kept = launches.home / "Library/Caches" / base::Bundle::kKeptRootListing;

    // The first launch lists the root and keeps what it found.
    (void)launches.run(launches.quit);
    const std::string text = readFile(kept);
    ASSERT_TRUE(text.starts_with("corvana folder listing 1\n")) << text.substr(0, 300);
    EXPECT_NE(text.find("\nfInfo.json\n"), std::string::npos);
    EXPECT_NE(text.find("\nden.lproj\n"), std::string::npos);
    const ino_t keptInode = inodeOf(kept);

    // Later launches read it: the file stays the one kept, and the screen is the same.
    const std::string second = screen(launches.run(launches.quit));
    EXPECT_NE(second.find("workoutTitleLabel"), std::string::npos) << second;
    EXPECT_EQ(screen(launches.run(launches.quit)), second);
    EXPECT_EQ(inodeOf(kept), keptInode);
    EXPECT_EQ(readFile(kept), text);

    // A damaged listing is not used: the root is listed again and kept anew.
    std::ofstream(kept, std::ios::trunc) << "corvana folder listing 1\n/elsewhere\nfInfo.json\n";
    EXPECT_EQ(screen(launches.run(launches.quit)), second);
    EXPECT_EQ(readFile(kept), text);

    // Killed once its first screen is up, after keeping a listing it had to make: the next launch
    // reads that one. The killed launch runs with its servers gone: on a busy machine the kill
    // comes late, and the packages and strip photos it would fetch meanwhile would change the
    // next first screen.
    fs::remove(kept);
    launches.peers.stop();
    const std::string killed =
        launches.killOnceShown("tiles_kept_killed.script", "workoutTitleLabel");
    ASSERT_NE(killed.find("workoutTitleLabel"), std::string::npos) << killed;
    ASSERT_EQ(readFile(kept), text);
    const ino_t keptBeforeKill = inodeOf(kept);
    launches.peers = {};
    ASSERT_NO_FATAL_FAILURE(launches.start());
    EXPECT_EQ(screen(launches.run(launches.quit)), second);
    EXPECT_EQ(inodeOf(kept), keptBeforeKill);
}

}  // namespace
