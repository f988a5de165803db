#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"

namespace {

// Tests start at 2026-01-15 10:00:00 UTC on the manual clock.
constexpr double kTestEpoch = 1768471200;

// Every test starts as a fresh process would: the shared objects dropped or emptied (the main
// loop's work, the default centre's observers, the log's outputs and level, the stand-ins and
// their records), the environment the process started with, an empty application home of its
// own, and the manual clock at the test epoch. So a test binary passes whole and in any order,
// as well as one test per process.
class FreshState : public ::testing::EmptyTestEventListener {
  public:
    FreshState() {
        for (char** e = environ; e && *e; ++e) environment_.emplace_back(*e);
    }

    // Also before the first test, so that suite set-up never sees the user's own home.
    void start() {
        base::resetSharedObjects();
        restoreEnvironment();
        removeHome();
        makeHome();
        base::Clock::setCurrent(
            std::make_shared<base::ManualClock>(base::Time::fromSeconds(kTestEpoch)));
    }

    void OnTestStart(const ::testing::TestInfo&) override { start(); }

    // The order of a shuffled run, to repeat it (the brief output leaves gtest's own note out).
    void OnTestIterationStart(const ::testing::UnitTest& unitTest, int) override {
        if (!GTEST_FLAG_GET(shuffle)) return;
        std::printf("Shuffled: --gtest_shuffle --gtest_random_seed=%d repeats this order\n",
                    unitTest.random_seed());
        std::fflush(stdout);
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override { finish(); }

    // Also after a run that ran no test (a listing), which ends without the event above.
    void finish() {
        base::resetSharedObjects();
        removeHome();
    }

  private:
    void restoreEnvironment() {
        clearenv();
        for (const auto& entry : environment_) {
            auto eq = entry.find('=');
            if (eq == std::string::npos) continue;
            setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
        }
        tzset();
    }

    // The home, with the pasteboards inside it rather than in the user's data folder, and the
    // keychain's key beside it (never in the user's own key folder). The home and what a test
    // writes beside it (`<home>-<name>`: peer logs, transcripts, scripts) share a folder of the
    // test's own, removed as a whole. A death test's child makes its folder inside the parent's,
    // since it ends without cleaning up.
    void makeHome() {
        const char* parentHome = std::getenv("CORVANA_HOME");
        const std::filesystem::path base =
            !GTEST_FLAG_GET(internal_run_death_test).empty() && parentHome
                ? std::filesystem::path(parentHome).parent_path()
                : std::filesystem::temp_directory_path();
        std::string pattern = (base / "corvana-test-XXXXXX").string();
        if (char* dir = mkdtemp(pattern.data())) {
            root_ = dir;
            home_ = root_ + "/home";
            std::error_code ec;
            std::filesystem::create_directory(home_, ec);
            setenv("CORVANA_HOME", home_.c_str(), 1);
            setenv("CORVANA_PASTEBOARD_DIR", (home_ + "/Pasteboards").c_str(), 1);
            setenv("CORVANA_KEYCHAIN_DIR", (home_ + "-keys").c_str(), 1);
            unsetenv("DBUS_SESSION_BUS_ADDRESS");  // the user's Secret Service is not asked
        }
    }

    void removeHome() {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
        root_.clear();
        home_.clear();
    }

    std::vector<std::string> environment_;
    std::string root_;
    std::string home_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("CORVANA_LOG_SYSLOG", "0", 0);  // tests keep the system log clean
    base::RunLoop::main();                 // binds the main loop to this thread
    auto* fresh = new FreshState;          // owned by the listener list
    fresh->start();
    ::testing::UnitTest::GetInstance()->listeners().Append(fresh);
    const int status = RUN_ALL_TESTS();
    fresh->finish();
    return status;
}
