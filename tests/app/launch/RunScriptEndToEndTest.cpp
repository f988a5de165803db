// End to end: scripts/run on a home whose kept social world does not read. The social peer sets
// it aside with a line before its address line; the run still gives the CRM's feed banner the
// address of the peer's picture listener.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/Transcript.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::tail;

fs::path runScriptSourceRoot() {
    // Absolute: the script runs from the source folder.
    return fs::canonical(
        fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path());
}

TEST(RunScriptEndToEnd, AWorldSetAsideLeavesTheBannerItsPicturesPort) {
    const fs::path home = std::getenv("CORVANA_HOME");
    fs::create_directories(home / "peers/social");
    std::ofstream(home / "peers/social/world.json") << "{\"users\": 3}";

    const fs::path root = runScriptSourceRoot();
    const fs::path out = home.string() + "-run.txt";
    testsupport::Child run(
        {(root / "scripts/run").string(), "--no-messages", "--fast", "--script",
         (root / "tests/app/launch/data/crm_run_first.script").string()},
        {"BUILD_DIR=" + testsupport::buildDir().string(), "LANGUAGE=en", "CORVANA_LOG_SYSLOG=0"},
        out);
    ASSERT_TRUE(run.started());
    const auto status = run.waitFor(std::chrono::seconds(240));
    const std::string transcript = readFile(out);
    ASSERT_TRUE(testsupport::ranCleanly(status, transcript));
    EXPECT_NE(transcript.find("world.json.unreadable"), std::string::npos)
        << tail(transcript, 4000);

    // The settings the server sent name the banner at the peer's picture listener, and the run
    // shows the address line that names it.
    const std::string saved = readFile(home / "Library/qvcrm/qvcrm-settings.bin");
    std::smatch banner;
    const bool named = std::regex_search(
        saved, banner, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/images/banner_1\\.jpg"));
    const auto at = saved.find("/images/banner_1.jpg");
    ASSERT_TRUE(named) << (at == std::string::npos ? std::string("no banner")
                                                   : saved.substr(at < 40 ? 0 : at - 40, 60));
    EXPECT_NE(transcript.find("social servers on port "), std::string::npos)
        << tail(transcript, 4000);
    EXPECT_NE(transcript.find(", pictures on port " + banner[1].str() + ";"), std::string::npos)
        << tail(transcript, 4000);
}

}  // namespace
