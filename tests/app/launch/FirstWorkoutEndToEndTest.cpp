// End to end: the real corvana binary plays the first workout from a script, against the content
// server peer running as a process of its own.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The build folder: this test runs as <build>/tests/app/launch/test_app_launch.
fs::path buildDir() {
    return fs::read_symlink("/proc/self/exe")
        .parent_path()
        .parent_path()
        .parent_path()
        .parent_path();
}

fs::path sourceDataDir() {
    return fs::path(__FILE__).parent_path() / "data";
}

// A child process with its output in a file; killed (by its own id) if still running at the end.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          const fs::path& output) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        for (const auto& e : extraEnv) env.push_back(e);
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

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The base URL the content peer announces on its first line.
std::string peerUrl(const fs::path& log) {
    const std::string key = "CORVANA_CONTENT_URL=";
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

std::string lowercase(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The exercises of the first workout in the packaged English data, in order.
const std::vector<std::string> kFirstWorkoutExercises = {
    "Jumping jacks",
    "Wall sit",
    "Push-ups",
    "Abdominal crunches",
    "Step-ups onto a chair",
    "Squats",
    "Triceps dips on a chair",
    "Plank",
    "High knees running in place",
    "Lunges",
    "Push-up and rotation",
    "Side plank (right side)",
    "Side plank (left side)",
};

// What a script run left behind.
struct ScriptRun {
    std::optional<int> status;
    std::string transcript;
    std::string peerLog;
};

// Runs corvana --fast with the script from data/ against a content peer of its own.
ScriptRun runScript(const std::string& scriptName, std::chrono::seconds limit) {
    ScriptRun run;
    fs::path build = buildDir();
    fs::path corvana = build / "corvana";
    fs::path peerBinary = build / "peers" / "content" / "content_peer";
    EXPECT_TRUE(fs::exists(corvana)) << "build the corvana target: " << corvana;
    EXPECT_TRUE(fs::exists(peerBinary)) << "build the content_peer target: " << peerBinary;
    fs::path script = sourceDataDir() / scriptName;
    EXPECT_TRUE(fs::exists(script)) << script;

    const char* home = std::getenv("CORVANA_HOME");  // a fresh one per test process
    EXPECT_NE(home, nullptr);
    if (!home) return run;
    fs::path peerLog = fs::path(home) / "content_peer.log";
    fs::path transcriptPath = fs::path(home) / "transcript.txt";

    Child peer({peerBinary.string(), "--port", "0"}, {}, peerLog);
    EXPECT_TRUE(peer.started());
    std::string url = peerUrl(peerLog);
    EXPECT_FALSE(url.empty()) << readFile(peerLog);
    if (url.empty()) return run;

    Child app({corvana.string(), "--fast", "--script", script.string()},
              {"CORVANA_CONTENT_URL=" + url, "LANGUAGE=en", "CORVANA_LOG_SYSLOG=0"},
              transcriptPath);
    EXPECT_TRUE(app.started());
    run.status = app.waitFor(limit);
    run.transcript = readFile(transcriptPath);
    run.peerLog = readFile(peerLog);
    return run;
}

std::string tail(const std::string& s, std::size_t n) {
    return s.substr(s.size() > n ? s.size() - n : 0);
}

}  // namespace

TEST(FirstWorkoutEndToEnd, ScriptPlaysTheFirstWorkoutAgainstTheContentPeer) {
    auto run = runScript("first_workout.script", std::chrono::seconds(100));
    const std::string& transcript = run.transcript;
    ASSERT_TRUE(run.status.has_value()) << "corvana did not finish:\n" << tail(transcript, 4000);
    EXPECT_EQ(*run.status, 0) << tail(transcript, 8000);

    // Screens capitalize the titles their own way: compare without case.
    std::string lowered = lowercase(transcript);
    for (const auto& title : kFirstWorkoutExercises) {
        SCOPED_TRACE(title);
        EXPECT_NE(lowered.find(lowercase(title)), std::string::npos)
            << "no exercise '" << title << "'";
    }
    // The countdown cues: the tock at 4, 3 and 2 seconds left and the whistle at 1.
    EXPECT_NE(transcript.find("\u266a 1104"), std::string::npos);
    EXPECT_NE(transcript.find("\u266a smallSvist.m4a"), std::string::npos);
    EXPECT_EQ(transcript.find("error:"), std::string::npos);
    // Every file came from the peer.
    EXPECT_NE(run.peerLog.find("GET /corvana/video/"), std::string::npos);
}

TEST(HomeTilesEndToEnd, EveryTileAndRowIsReachedFromTheTerminal) {
    auto run = runScript("home_tiles.script", std::chrono::seconds(100));
    const std::string& transcript = run.transcript;
    ASSERT_TRUE(run.status.has_value()) << "corvana did not finish:\n" << tail(transcript, 4000);
    EXPECT_EQ(*run.status, 0) << tail(transcript, 8000);
    EXPECT_EQ(transcript.find("error:"), std::string::npos) << tail(transcript, 8000);
    // Each workout's own screen opened, by its title in the bar.
    for (const char* title : {"Core And Abs", "Legs And Glutes", "Cardio Blast",
                              "7-Minute Workout: Light", "7-Minute Workout"}) {
        SCOPED_TRACE(title);
        EXPECT_NE(
            transcript.find(std::string("'navigationTitle' (60,0 200x44) text=\"") + title + "\""),
            std::string::npos);
    }
    // The last rows of two lists opened their exercise screens.
    EXPECT_NE(transcript.find("'navigationTitle' (60,0 200x44) text=\"Glute bridge\""),
              std::string::npos);
    EXPECT_NE(transcript.find("'navigationTitle' (60,0 200x44) text=\"Side plank (right side)\""),
              std::string::npos);
    // The tiles below the first three showed.
    for (const char* tile : {"MORE FROM NEVORIA", "COMING SOON"}) {
        SCOPED_TRACE(tile);
        EXPECT_NE(transcript.find(std::string("text=\"") + tile + "\""), std::string::npos);
    }
}

// `corvana --version` answers without loading the media libraries: they load when media is first
// probed (the dynamic loader's own report lists every file it loads).
TEST(LaunchFootprint, VersionDoesNotLoadTheMediaLibraries) {
    fs::path corvana = buildDir() / "corvana";
    ASSERT_TRUE(fs::exists(corvana)) << corvana;
    const char* home = std::getenv("CORVANA_HOME");
    ASSERT_NE(home, nullptr);
    fs::path output = fs::path(home) / "version.txt";
    Child app({corvana.string(), "--version"}, {"LD_DEBUG=files"}, output);
    ASSERT_TRUE(app.started());
    auto status = app.waitFor(std::chrono::seconds(30));
    std::string text = readFile(output);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << text;
    EXPECT_NE(text.find("corvana "), std::string::npos) << text;
    EXPECT_NE(text.find("libc.so"), std::string::npos) << "no loader report:\n" << text;
    for (const char* library : {"libavformat", "libavcodec", "libavutil"}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(text.find(library), std::string::npos);
    }
}
