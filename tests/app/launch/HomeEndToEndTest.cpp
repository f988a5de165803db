// End to end: corvana refuses a home it cannot use, with a message and a failing status, and
// leaves its files to the user alone; on a disk too full for its database it says so.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ScriptRuns.h"
#include "support/ChildProcess.h"
#include "support/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;
using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

fs::path homeDir() {
    return std::getenv("CORVANA_HOME");  // a fresh one per test process
}

fs::path writeScript(const std::string& name, const std::string& text) {
    fs::path path = homeDir().parent_path() / (homeDir().filename().string() + "-" + name);
    std::ofstream(path) << text;
    return path;
}

TEST(HomeEndToEnd, ASecondProcessOnTheSameHomeIsRefusedAndTheFirstGoesOn) {
    fs::path corvana = buildDir() / "corvana";
    ASSERT_TRUE(fs::exists(corvana)) << corvana;
    fs::path out1 = homeDir().string() + "-first.txt", out2 = homeDir().string() + "-second.txt";
    // The first holds the home for real seconds, longer than a loaded machine takes to start the
    // second.
    Child first({corvana.string(), "--script", writeScript("first", "wait 15\nquit\n").string()},
                {"LANGUAGE=en"}, out1);
    ASSERT_TRUE(first.started());
    for (int i = 0; i < 250 && !fs::exists(homeDir() / ".lock"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    Child second({corvana.string(), "--script", writeScript("second", "quit\n").string()},
                 {"LANGUAGE=en"}, out2);
    ASSERT_TRUE(second.started());
    auto refused = second.waitFor(std::chrono::seconds(30));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, 1);
    EXPECT_NE(readFile(out2).find("Another corvana is using the home folder"), std::string::npos)
        << readFile(out2);

    auto status = first.waitFor(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << readFile(out1);
    EXPECT_EQ(*status, 0) << readFile(out1);

    // What the application wrote is the user's alone.
    for (const auto& entry : fs::recursive_directory_iterator(homeDir())) {
        SCOPED_TRACE(entry.path().string());
        struct stat st {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u);
    }
}

TEST(HomeEndToEnd, AHomeThatCannotBeWrittenStopsWithAMessage) {
    fs::path corvana = buildDir() / "corvana";
    fs::path out = homeDir().string() + "-out.txt";
    Child app({corvana.string(), "--script", writeScript("quit", "quit\n").string()},
              {"CORVANA_HOME=/proc/corvana-home", "LANGUAGE=en"}, out);
    ASSERT_TRUE(app.started());
    auto status = app.waitFor(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_NE(readFile(out).find("Cannot write to the home folder /proc/corvana-home"),
              std::string::npos)
        << readFile(out);
}

// A disk with room for a few small files only: the workout database cannot be filled, and an
// alert says so over the home screen. The next launch, with room, shows the catalogue and no
// alert.
TEST(HomeEndToEnd, AFullDiskAtLaunchIsToldAndTheNextLaunchWithRoomIsNormal) {
    testsupport::ScriptRun full;
    {
        testsupport::FileSizeLimit nearlyFull(64 * 1024);
        ASSERT_NO_FATAL_FAILURE(full.run(homeDir(), writeScript("full.script",
                                                                "until 30 Not enough storage\n"
                                                                "tap OK\n"
                                                                "until 10 gone Not enough storage\n"
                                                                "quit\n")));
    }
    EXPECT_EQ(full.transcript.find("7-MINUTE WORKOUT"), std::string::npos);

    testsupport::ScriptRun roomy;
    ASSERT_NO_FATAL_FAILURE(
        roomy.run(homeDir(), writeScript("roomy.script", "until 120 7-MINUTE WORKOUT\nquit\n")));
    EXPECT_EQ(roomy.transcript.find("Not enough storage"), std::string::npos);
}

}  // namespace
