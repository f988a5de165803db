// End to end: a used, signed-in home on a disk that is all but full (0, 4 KB and 64 KB free, on a
// small tmpfs of its own). Each launch shows its first screen (the storage alert may lie over it),
// the sign-in is there at the next launch once there is room again, and nothing saved is lost:
// every entry of the home is still there, and what a plain launch leaves as it is holds the same
// bytes. Mounting the small disk needs root; elsewhere the test skips and says why.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "platform/base/Files.h"
#include "support/ChildProcess.h"
#include "support/SmallDisk.h"
#include "support/Transcript.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

// A launch that has not shown its first screen and quit by then has hung.
constexpr auto kDiskLaunchBound = std::chrono::seconds(90);
// Room on the small disk beyond what the used home takes.
constexpr std::uint64_t kDiskSpareBytes = 16 << 20;

// The regular files and folders below `root`, by their path relative to it, with their kind and,
// for a file, its bytes.
std::map<std::string, std::string> diskContentsOf(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const auto kind = fs::symlink_status(it->path()).type();
        const std::string name = fs::relative(it->path(), root).string();
        if (kind == fs::file_type::regular)
            out[name] = "file " + readFile(it->path());
        else if (kind == fs::file_type::directory)
            out[name] = "folder";
        else
            out[name] = "other";
    }
    return out;
}

// What a launch changed of what `before` held and `kept` says must stay: an entry gone or of
// another kind, or one whose bytes `lasting` says a plain launch keeps and that changed.
std::string diskLost(const std::map<std::string, std::string>& before,
                     const std::map<std::string, std::string>& after,
                     const std::map<std::string, bool>& lasting) {
    std::string out;
    for (const auto& [name, what] : before) {
        auto now = after.find(name);
        if (now == after.end()) {
            out += "  lost " + name + "\n";
            continue;
        }
        const bool wasFile = what.rfind("file ", 0) == 0;
        if (wasFile != (now->second.rfind("file ", 0) == 0))
            out += "  " + name + " is of another kind\n";
        else if (wasFile && now->second != what && lasting.count(name))
            out += "  " + name + " was rewritten, its content lost\n";
    }
    return out;
}

// The log's warnings and errors in a transcript, for a failure's message.
std::string diskLogLines(const std::string& transcript) {
    std::istringstream lines(transcript);
    std::string out;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" warning ") != std::string::npos ||
            line.find(" error ") != std::string::npos)
            out += "  | " + line.substr(0, 300) + "\n";
    return out;
}

std::uint64_t diskBytesOf(const std::map<std::string, std::string>& contents) {
    std::uint64_t total = 0;
    for (const auto& [name, what] : contents) total += what.size() + 4096;
    return total;
}

class HostileDiskEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "a small disk of its own needs root to mount it";
        ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
        ASSERT_NO_FATAL_FAILURE(content.start(home));
        photos = testsupport::photoLibrary(home, {{"beach.png", {400, 300}}});
    }

    testsupport::ScriptRun app() const {
        testsupport::ScriptRun run;
        run.environment = peers.environment;
        run.environment.push_back(content.environment());
        run.environment.push_back(photos);
        run.limit = kDiskLaunchBound;
        return run;
    }

    // Whether the side menu names the person. A launch on the full disk may show her signed out
    // for that run (the social client's cache may not take her), never the next.
    static bool signedIn(const std::string& transcript) {
        const auto tapped = transcript.find("> tap menu");
        return tapped != std::string::npos &&
               transcript.find("text=\"Ann Lee\"", tapped) != std::string::npos;
    }

    // The storage alert over the first screen, when the launch's one failed command is the
    // menu's tap that it kept off.
    static bool toldStorageFull(const std::string& transcript) {
        static const std::string kCovered = "error: tap: 'menu' is covered by AlertView";
        const auto first = testsupport::commandError(transcript);
        return first != std::string::npos &&
               testsupport::commandError(transcript, first + 1) == std::string::npos &&
               transcript.compare(first, kCovered.size(), kCovered) == 0 &&
               transcript.find("Not enough storage", first) != std::string::npos;
    }

    // A home as a person leaves it, signed in, with the bytes a plain launch keeps as they are.
    void makeUsedHome() {
        auto use = app();
        use.limit = std::chrono::seconds(240);
        ASSERT_NO_FATAL_FAILURE(use.run(home, "hostile_home_use.script"));
        used = diskContentsOf(home);
        auto plain = app();
        ASSERT_NO_FATAL_FAILURE(plain.run(home, "hostile_home_launch.script"));
        ASSERT_TRUE(signedIn(plain.transcript)) << testsupport::tail(plain.transcript);
        const auto afterPlain = diskContentsOf(home);
        // The caches are left out: a launch may build them again from another server reply; so
        // are the reminders, which every launch schedules again from the clock's second.
        for (const auto& [name, what] : used)
            if (auto now = afterPlain.find(name); now != afterPlain.end() && now->second == what &&
                                                  name.rfind("Library/Caches/", 0) != 0 &&
                                                  name != "Library/LocalNotifications.json")
                lasting[name] = true;
        fs::remove_all(keptHome);
        ASSERT_TRUE(base::files::copyTree(home.string(), keptHome.string()).ok());
    }

    // The used home on a small disk mounted on the home's folder, with `freeBytes` left.
    void putOnSmallDisk(testsupport::SmallDisk& disk, std::uint64_t freeBytes) {
        ASSERT_TRUE(disk.mounted()) << disk.reason();
        for (const auto& entry : fs::directory_iterator(keptHome))
            ASSERT_TRUE(base::files::copyTree(entry.path().string(),
                                              (home / entry.path().filename()).string())
                            .ok());
        fs::permissions(home, fs::perms::owner_all);
        before = diskContentsOf(home);
        disk.leaveFree(freeBytes);
        ASSERT_LE(disk.freeBytes(), freeBytes);
    }

    const fs::path home = std::getenv("CORVANA_HOME");
    const fs::path keptHome = home.string() + "-kept";
    std::string photos;
    testsupport::CrmPeers peers;
    testsupport::ContentPeer content;
    std::map<std::string, std::string> used, before;
    std::map<std::string, bool> lasting;
};

TEST_F(HostileDiskEndToEnd, AFullDiskLosesNothingSaved) {
    ASSERT_NO_FATAL_FAILURE(makeUsedHome());
    for (const std::uint64_t freeBytes : {0u, 4u << 10, 64u << 10}) {
        SCOPED_TRACE(std::to_string(freeBytes) + " bytes free");
        testsupport::SmallDisk disk(home.string(), diskBytesOf(used) + kDiskSpareBytes);
        ASSERT_NO_FATAL_FAILURE(putOnSmallDisk(disk, freeBytes));

        auto full = app();
        full.play(home, "hostile_home_launch.script");
        ASSERT_TRUE(full.status) << "the launch did not end within " << kDiskLaunchBound.count()
                                 << " s";
        const bool told = toldStorageFull(full.transcript);
        EXPECT_TRUE(told || testsupport::ranCleanly(full.status, full.transcript))
            << testsupport::tail(full.transcript, 3000);
        EXPECT_NE(testsupport::firstScreen(full.transcript).find("7-MINUTE WORKOUT: LIGHT"),
                  std::string::npos)
            << testsupport::tail(full.transcript, 3000);
        // A disk with no room at all is met: the launch says so, or its log does.
        if (freeBytes == 0)
            EXPECT_TRUE(told ||
                        full.transcript.find("No space left on device") != std::string::npos)
                << diskLogLines(full.transcript);
        auto after = diskContentsOf(home);
        after.erase(".filler");
        EXPECT_EQ(diskLost(before, after, lasting), "");

        // Room again: the next launch is signed in, and still nothing is lost.
        disk.makeRoom();
        auto next = app();
        next.play(home, "hostile_home_launch.script");
        EXPECT_TRUE(testsupport::ranCleanly(next.status, next.transcript))
            << testsupport::tail(next.transcript, 3000);
        EXPECT_TRUE(signedIn(next.transcript)) << diskLogLines(next.transcript);
        EXPECT_EQ(diskLost(before, diskContentsOf(home), lasting), "");
    }
}

// A sign-in made while the keychain's disk has no room is kept in memory, the person is told,
// and it is written once there is room, while the application runs: killed a while after room
// was made, the application finds it at the next launch.
TEST_F(HostileDiskEndToEnd, ASignInOnAFullDiskIsWrittenOnceThereIsRoom) {
    auto first = app();
    ASSERT_NO_FATAL_FAILURE(first.run(home, testsupport::quitScript(home)));
    const fs::path keychains = home / "Library/Keychains";
    fs::create_directories(keychains);
    testsupport::SmallDisk disk(keychains.string(), 1 << 20);
    ASSERT_TRUE(disk.mounted()) << disk.reason();
    disk.leaveFree(0);

    auto run = app();
    std::vector<std::string> argv{(testsupport::buildDir() / "corvana").string(), "--script",
                                  (testsupport::launchData() / "disk_full_signin.script").string()};
    std::vector<std::string> env = run.environment;
    const fs::path transcriptPath = home.string() + "-disk_full_signin.txt";
    testsupport::Child signIn(argv, env, transcriptPath);
    ASSERT_TRUE(signIn.started());
    // Room is made once the sign-in's save has failed; then the application runs on a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    bool failed = false;
    while (!failed && std::chrono::steady_clock::now() < deadline &&
           !signIn.waitFor(std::chrono::milliseconds(100)))
        failed = readFile(transcriptPath).find("keychain: cannot write it") != std::string::npos;
    const std::string atFailure = readFile(transcriptPath);
    ASSERT_TRUE(failed) << diskLogLines(atFailure) << testsupport::tail(atFailure, 3000);
    disk.makeRoom();
    const bool ended = signIn.waitFor(std::chrono::seconds(15)).has_value();
    signIn.killWith(SIGKILL);
    EXPECT_FALSE(ended) << "it quit before it was killed: "
                        << testsupport::tail(readFile(transcriptPath), 3000);

    auto next = app();
    next.play(home, "hostile_home_launch.script");
    EXPECT_TRUE(testsupport::ranCleanly(next.status, next.transcript))
        << testsupport::tail(next.transcript, 3000);
    EXPECT_TRUE(signedIn(next.transcript)) << diskLogLines(next.transcript);
}

}  // namespace
