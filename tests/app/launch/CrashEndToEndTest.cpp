// Crash test: corvana is killed (SIGKILL) at random moments of the first launch and the first
// workout, again and again on one home; the moments are drawn from the time unkilled runs take.
// After each kill the store passes SQLite's integrity check and the stored files still read; at the
// end a launch plays the first workout whole. CORVANA_CRASH_ROUNDS sets the number of kills
// (scripts/crash-test runs many), and CORVANA_CRASH_SEED the moments.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/AtomicFile.h"
#include "platform/base/Plist.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

int envNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// What a kill may leave must still be whole: the store and every property list in the home.
void expectTheHomeReads(const fs::path& home) {
    fs::path store = home / "Library/Private Documents/Corvana.sqlite";
    if (fs::exists(store)) {
        SQLite::Database db(store.string(), SQLite::OPEN_READONLY);
        SQLite::Statement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.executeStep());
        EXPECT_EQ(check.getColumn(0).getString(), "ok");
    }
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".plist") continue;
        SCOPED_TRACE(entry.path().string());
        auto bytes = base::readFile(entry.path().string());
        ASSERT_TRUE(bytes.ok());
        EXPECT_TRUE(base::parsePlist(*bytes).ok());
    }
}

TEST(CrashEndToEnd, KillsAtRandomMomentsLeaveAHomeThatStillWorks) {
    fs::path build = buildDir();
    fs::path corvana = build / "corvana";
    fs::path peerBinary = build / "peers" / "content" / "content_peer";
    fs::path script = fs::path(__FILE__).parent_path() / "data" / "first_workout.script";
    ASSERT_TRUE(fs::exists(corvana) && fs::exists(peerBinary)) << build;
    const fs::path home = std::getenv("CORVANA_HOME");

    Child peer({peerBinary.string(), "--port", "0"}, {}, home.string() + "-peer.log");
    std::string url = testsupport::announced(home.string() + "-peer.log", "CORVANA_CONTENT_URL=");
    ASSERT_FALSE(url.empty());
    const std::vector<std::string> env = {"CORVANA_CONTENT_URL=" + url, "LANGUAGE=en",
                                          "CORVANA_LOG_SYSLOG=0"};

    // How long a first launch with its first workout and a later one take here, unkilled, on a
    // home of their own: every kill moment falls within the shorter.
    const fs::path measured = home.string() + "-measured";
    fs::create_directories(measured);
    std::vector<std::string> measuredEnv = env;
    measuredEnv.push_back("CORVANA_HOME=" + measured.string());
    long long span = std::numeric_limits<long long>::max();
    for (const char* run : {"first", "later"}) {
        SCOPED_TRACE(std::string("the unkilled ") + run + " run");
        fs::path out = home.string() + "-measured-" + run + ".txt";
        const auto start = std::chrono::steady_clock::now();
        Child app({corvana.string(), "--fast", "--script", script.string()}, measuredEnv, out);
        auto status = app.waitFor(std::chrono::seconds(120));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        std::string transcript = readFile(out);
        ASSERT_EQ(status, std::optional<int>(0))
            << transcript.substr(transcript.size() > 3000 ? transcript.size() - 3000 : 0);
        span = std::min<long long>(span, took.count());
    }

    const int rounds = envNumber("CORVANA_CRASH_ROUNDS", 4);
    const unsigned seed = unsigned(envNumber("CORVANA_CRASH_SEED", 7));
    std::mt19937 random(seed);
    // Early kills meet the first launch (seeding, copies, defaults); later ones the workout.
    std::uniform_int_distribution<long long> moment(1, std::max<long long>(span, 1));
    int killed = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        fs::path out = home.string() + "-round.txt";
        Child app({corvana.string(), "--fast", "--script", script.string()}, env, out);
        ASSERT_TRUE(app.started());
        auto after = moment(random);
        if (auto ended = app.waitFor(std::chrono::milliseconds(after))) {
            // Done before its moment: it must have ended well.
            std::string transcript = readFile(out);
            EXPECT_EQ(*ended, 0) << transcript.substr(
                transcript.size() > 3000 ? transcript.size() - 3000 : 0);
        } else {
            app.killWith(SIGKILL);
            ++killed;
        }
        expectTheHomeReads(home);
        if (::testing::Test::HasFailure()) return;
    }
    std::printf("crash test: %d of %d rounds killed, at moments up to %lld ms (seed %u)\n", killed,
                rounds, span, seed);
    RecordProperty("rounds", rounds);
    // A round that ends before its moment tests nothing: most must be kills.
    EXPECT_GE(2 * killed, rounds) << killed << " of " << rounds << " rounds killed";
    RecordProperty("kills", killed);

    // The next launch goes on from whatever the kills left, and plays the workout through.
    fs::path out = home.string() + "-last.txt";
    Child app({corvana.string(), "--fast", "--script", script.string()}, env, out);
    auto status = app.waitFor(std::chrono::seconds(120));
    std::string transcript = readFile(out);
    ASSERT_TRUE(status.has_value())
        << transcript.substr(transcript.size() > 4000 ? transcript.size() - 4000 : 0);
    EXPECT_EQ(*status, 0) << transcript.substr(transcript.size() > 4000 ? transcript.size() - 4000
                                                                        : 0);
    EXPECT_NE(transcript.find("Share your result"), std::string::npos);
    expectTheHomeReads(home);
}

}  // namespace
