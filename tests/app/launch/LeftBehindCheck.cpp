// Every test of this binary ends with nothing of its own still running: no child process (a
// launch or a peer) and no work in flight once its shared objects are dropped. What runs on
// past its test would write into the next test's home, which the environment then names.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/SharedSlot.h"
#include "platform/base/WorkInFlight.h"

namespace {

struct Process {
    pid_t pid;
    std::string command;
};

// The processes whose parent is this one, reaped ones left out.
std::vector<Process> runningChildren() {
    std::vector<Process> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the command may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent != ::getpid() || state == 'Z') continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string command;
        std::getline(cmdline, command, '\0');
        out.push_back({pid_t(std::stol(name)), command});
    }
    return out;
}

class LeftBehind : public ::testing::EmptyTestEventListener {
  public:
    // Runs while the test is still the current one, so a failure here is the test's.
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (const auto& child : runningChildren()) {
            ADD_FAILURE() << "the test left " << child.command << " (" << child.pid << ") running";
            ::kill(child.pid, SIGKILL);
        }
        base::resetSharedObjects();
        if (const auto inFlight = base::WorkInFlight::count())
            ADD_FAILURE() << "the test left " << inFlight << " piece(s) of work in flight";
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftBehind);
    return true;
}();

}  // namespace
