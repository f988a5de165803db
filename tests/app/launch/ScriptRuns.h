#pragma once

// What the end-to-end tests of the launch share: the content peer, a photo library folder of
// plain pictures, and a run of the real corvana binary on a script with its transcript in a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Image.h"
#include "support/ChildProcess.h"
#include "support/Transcript.h"

namespace testsupport {

// The scripts and settings beside the tests.
inline std::filesystem::path launchData() {
    return std::filesystem::path(__FILE__).parent_path() / "data";
}

// The content peer on a port of its own; check with ASSERT_NO_FATAL_FAILURE.
struct ContentPeer {
    void start(const std::filesystem::path& home) {
        log = home.string() + "-content.log";
        peer = std::make_unique<Child>(
            std::vector<std::string>{(buildDir() / "peers/content/content_peer").string(), "--port",
                                     "0"},
            std::vector<std::string>{}, log);
        ASSERT_TRUE(peer->started());
        url = announced(log, "CORVANA_CONTENT_URL=");
        ASSERT_FALSE(url.empty()) << readFile(log);
    }
    std::string environment() const { return "CORVANA_CONTENT_URL=" + url; }

    std::filesystem::path log;
    std::unique_ptr<Child> peer;
    std::string url;
};

// A photo library folder beside `home` with one plain picture of each name and size; the
// environment entry that points corvana at it.
inline std::string photoLibrary(const std::filesystem::path& home,
                                const std::vector<std::pair<std::string, gfx::Size>>& pictures) {
    const std::filesystem::path folder = home.string() + "-photos";
    std::filesystem::create_directories(folder);
    for (const auto& [name, size] : pictures) {
        auto written = gfx::Image::filled(gfx::Color(0.2, 0.6, 0.4, 1), size)
                           ->writePng((folder / name).string());
        EXPECT_TRUE(written.ok()) << name;
    }
    return "CORVANA_PHOTO_LIBRARY_DIR=" + folder.string();
}

// One run of corvana on a script, in English with the log in the transcript only.
struct ScriptRun {
    std::vector<std::string> environment;
    bool fast = true;
    std::chrono::seconds limit{240};

    // Programs that start corvana in turn (as `setpriv ... --`), none by default.
    std::vector<std::string> launcher;
    // Whether `peakMemoryKiB` is read: corvana is then started through the peak_memory program,
    // as a process started straight from the test would count the test's own memory.
    bool measuresPeakMemory = false;

    // Runs the script (a path, or a name in launchData()) with the transcript in
    // `<home>-<name>.txt`. Check with ASSERT_NO_FATAL_FAILURE: fails unless corvana ended with
    // status 0 and no failed command, with the failed commands in the message.
    void run(const std::filesystem::path& home, const std::filesystem::path& script) {
        play(home, script);
        ASSERT_TRUE(ranCleanly(status, transcript));
    }

    // Runs the script as `run` does and leaves the judging to the caller: `status` is empty when
    // corvana was still running after `limit` (it is then stopped).
    void play(const std::filesystem::path& home, const std::filesystem::path& script) {
        const std::filesystem::path path = script.is_absolute() || std::filesystem::exists(script)
                                               ? script
                                               : launchData() / script;
        transcriptPath =
            path.string().rfind(home.string(), 0) == 0
                ? std::filesystem::path(path).replace_extension(".txt")
                : std::filesystem::path(home.string() + "-" + path.stem().string() + ".txt");
        const std::filesystem::path peakPath = transcriptPath.string() + ".peak";
        std::vector<std::string> argv;
        if (measuresPeakMemory)
            argv = {(buildDir() / "tests/support/peak_memory").string(), peakPath.string()};
        argv.insert(argv.end(), launcher.begin(), launcher.end());
        argv.push_back((buildDir() / "corvana").string());
        if (fast) argv.push_back("--fast");
        argv.insert(argv.end(), {"--script", path.string()});
        std::vector<std::string> env = environment;
        for (std::string fixed : {"LANGUAGE=en", "CORVANA_LOG_SYSLOG=0"}) {
            const std::string name = fixed.substr(0, fixed.find('=') + 1);
            if (std::none_of(env.begin(), env.end(),
                             [&](const std::string& e) { return e.rfind(name, 0) == 0; }))
                env.push_back(fixed);
        }
        Child app(argv, env, transcriptPath);
        status = app.started() ? app.waitFor(limit) : std::nullopt;
        peakMemoryKiB.reset();
        if (long kib = 0; measuresPeakMemory && std::ifstream(peakPath) >> kib) peakMemoryKiB = kib;
        transcript = readFile(transcriptPath);
    }

    std::filesystem::path transcriptPath;
    std::optional<int> status;
    std::optional<long> peakMemoryKiB;
    std::string transcript;
};

// Plays corvana with `arguments` (after the program's own path) and `environment`, its
// transcript in `transcriptPath`, until `shown(transcript)` holds, it ends or `limit` passes, then
// kills it (SIGKILL): a launch cut off where it stood. The transcript so far.
inline std::string playThenKill(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment,
                                const std::filesystem::path& transcriptPath,
                                const std::function<bool(const std::string&)>& shown,
                                std::chrono::seconds limit = std::chrono::seconds(120)) {
    std::vector<std::string> argv{(buildDir() / "corvana").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Child app(argv, environment, transcriptPath);
    EXPECT_TRUE(app.started());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (app.started() && !shown(readFile(transcriptPath)) &&
           std::chrono::steady_clock::now() < deadline &&
           !app.waitFor(std::chrono::milliseconds(100)))
        ;
    std::string transcript = readFile(transcriptPath);
    app.killWith(SIGKILL);
    return transcript;
}

// The transcript's first screen: what the launch drew before its first command ran.
inline std::string firstScreen(const std::string& transcript) {
    return transcript.substr(0, transcript.find("\n> "));
}

// A script beside the home that only quits: a launch that draws its first screen and ends.
inline std::filesystem::path quitScript(const std::filesystem::path& home) {
    const std::filesystem::path path = home.string() + "-quit.script";
    std::ofstream(path) << "quit\n";
    return path;
}

}  // namespace testsupport
