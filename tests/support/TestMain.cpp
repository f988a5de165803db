#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"

namespace {

// Each test process gets an application home of its own, removed when the process ends.
class FreshHome : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvana-test-XXXXXX").string();
        if (char* dir = mkdtemp(pattern.data())) {
            home_ = dir;
            setenv("CORVANA_HOME", dir, 1);
        }
    }
    void TearDown() override {
        std::error_code ec;
        if (!home_.empty()) std::filesystem::remove_all(home_, ec);
    }

  private:
    std::string home_;
};

}  // namespace

// Tests start at 2026-01-15 10:00:00 UTC on the manual clock.
constexpr double kTestEpoch = 1768471200;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("CORVANA_LOG_SYSLOG", "0", 0);  // tests keep the system log clean
    base::Clock::setCurrent(
        std::make_shared<base::ManualClock>(base::Time::fromSeconds(kTestEpoch)));
    base::RunLoop::main();  // binds the main loop to this thread
    ::testing::AddGlobalTestEnvironment(new FreshHome);
    return RUN_ALL_TESTS();
}
