#pragma once
// Child processes for end-to-end tests: the real binaries of the build, run with their output
// in a file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

// The build folder: a test executable lies at <build>/tests/<library path>/<name>.
inline fs::path buildDir() {
    fs::path exe = fs::read_symlink("/proc/self/exe");
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path())
        if (dir.filename() == "tests") return dir.parent_path();
    return exe.parent_path();
}

// A child process with its output in a file; killed (by its own id) if still running at the end.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          const fs::path& output) {
        // `extraEnv` ("NAME=value") adds to this process's environment or replaces a name in it.
        // The child checks what its test checks: a test alone in its process passes on its
        // skipped leak scan and registration of globals (cmake/Corvana.cmake), and the whole-binary
        // run, which keeps both, checks every child fully.
        auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = false;
            for (const auto& x : extraEnv) replaced = replaced || nameOf(x) == nameOf(entry);
            if (!replaced) env.push_back(entry);
        }
        for (const auto& e : extraEnv) env.push_back(e);
        // Third-party state the leak checker reports at a child's exit (see the file).
        const fs::path suppressions = buildDir() / "children.lsan.supp";
        auto lsan = std::find_if(env.begin(), env.end(),
                                 [&](const std::string& e) { return nameOf(e) == "LSAN_OPTIONS"; });
        if (fs::exists(suppressions)) {
            if (lsan == env.end())
                env.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string());
            else if (lsan->find("suppressions=") == std::string::npos)
                *lsan += ":suppressions=" + suppressions.string();
        }
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGTERM);
            waitFor(std::chrono::seconds(5));
            if (!status_) {
                ::kill(pid_, SIGKILL);
                waitFor(std::chrono::seconds(5));
            }
        }
    }
    bool started() const { return pid_ > 0; }
    // The exit status, or none when it is still running after `limit`.
    // Sends a signal (SIGKILL: a crash as the process sees none) and waits for the end.
    std::optional<int> killWith(int signal) {
        if (pid_ > 0 && !status_) ::kill(pid_, signal);
        return waitFor(std::chrono::seconds(10));
    }
    std::optional<int> waitFor(std::chrono::steady_clock::duration limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!status_ && pid_ > 0) {
            int raw = 0;
            pid_t r = ::waitpid(pid_, &raw, WNOHANG);
            if (r == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What follows `key` on the line a peer announces in its log, once it is there; empty after
// ten seconds.
inline std::string announced(const fs::path& log, const std::string& key) {
    for (int i = 0; i < 500; ++i) {
        std::string text = readFile(log);
        if (auto at = text.find(key); at != std::string::npos) {
            auto end = text.find_first_of(" \n", at);
            return text.substr(at + key.size(), end - at - key.size());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

}  // namespace testsupport
