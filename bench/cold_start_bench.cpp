// Cold start of the whole corvana process to the home screen, quitting at once, side by side with
// `corvana --version` (the process and its libraries alone) in the same run. Goals:
//   the package as shipped:  first launch (both database fills) under 45 ms;
//   its data grown 100x (scripts/grow_package, 505 listed workouts): first launch under 400 ms
//                            (its later launch is timed beside the process alone, no goal);
//   a later launch: under 2.5x `corvana --version`, also with every core busy twice over.
// A later launch with the CRM's saved queues full (as after many launches without its server)
// and a signed-in social session in the keychain costs a bounded share more than one without
// (under 1.5x).
// That launch beside `corvana --version`: under 2.5x idle.
// The later launch of a person's home (signed in through the peers, the CRM's settings and offers
// received, made by scripts/bench) beside `corvana --version`: under 2.5x idle, 3x with every core
// busy twice over. Launched until it has settled, with the peers up (scripts/bench runs it under
// scripts/run): under 4x idle. Settled is the application's own word (its `settle` command): the
// first screen and what waits for it done, the strip drawn, and the start's requests answered.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crm/client/QVCRM.h"
#include "platform/base/UserDefaults.h"
#include "platform/svc/Keychain.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSSession.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "corvana-bench-XXXXXX").string();
        if (char* dir = mkdtemp(pattern.data())) path = dir;
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    fs::path path;
};

// Runs corvana with the home and a script that quits at once; the wall time in seconds, or a
// negative number when it failed.
// With `peersUp`, the servers are the ones this process's environment names (scripts/run's
// peers); `peakKib`, when given, gets the launch's peak resident memory.
double launch(const fs::path& home, const fs::path& script, bool versionOnly = false,
              const fs::path& resources = {}, const std::vector<std::string>& servers = {},
              bool peersUp = false, long* peakKib = nullptr) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        if (s.rfind("CORVANA_HOME=", 0) != 0 && s.rfind("CORVANA_RESOURCES=", 0) != 0 &&
            s.rfind("CORVANA_PASTEBOARD_DIR=", 0) != 0 &&
            s.rfind("CORVANA_KEYCHAIN_DIR=", 0) != 0 &&
            s.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
            env.push_back(s);
    }
    env.push_back("CORVANA_HOME=" + home.string());
    // The keychain's key beside the home, never in the user's own key folder.
    env.push_back("CORVANA_KEYCHAIN_DIR=" + (home.string() + "-keys"));
    // The pasteboards outlive a home: each benchmark home keeps its own, beside it.
    env.push_back("CORVANA_PASTEBOARD_DIR=" + (home.string() + "-pasteboards"));
    if (!resources.empty()) env.push_back("CORVANA_RESOURCES=" + resources.string());
    // The servers a home knows (their names, as the run that made it gave them); else the
    // content server is one never asked at once.
    env.insert(env.end(), servers.begin(), servers.end());
    if (servers.empty() && !peersUp) env.push_back("CORVANA_CONTENT_URL=http://127.0.0.1:9");
    env.push_back("CORVANA_LOG_SYSLOG=0");
    std::vector<std::string> argv = {CORVANA_BINARY, "--script", script.string()};
    if (versionOnly) argv = {CORVANA_BINARY, "--version"};
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (peakKib) *peakKib = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

fs::path quitScript(const Folder& folder) {
    fs::path script = folder.path / "quit.script";
    std::ofstream(script) << "quit\n";
    return script;
}

// The package with its data grown 100x, made once per run by scripts/grow_package.
const fs::path& grownPackage() {
    static Folder folder;
    static fs::path grown = [] {
        fs::path dest = folder.path / "grown";
        std::string command = std::string("'") + CORVANA_GROW_SCRIPT + "' '" +
                              CORVANA_RESOURCES_DIR + "' '" + dest.string() + "' 100";
        return std::system(command.c_str()) == 0 ? dest : fs::path();
    }();
    return grown;
}

void setGoal(benchmark::State& state, double milliseconds) {
    state.counters["goal_ms"] = milliseconds;
    state.SetLabel("goal: under " + std::to_string(int(milliseconds)) + " ms");
}

void firstLaunches(benchmark::State& state, const fs::path& resources) {
    Folder folder;
    fs::path script = quitScript(folder);
    int n = 0;
    for (auto _ : state) {
        fs::path home = folder.path / ("home" + std::to_string(n++));
        fs::create_directories(home);
        double s = launch(home, script, false, resources);
        if (s < 0) {
            state.SkipWithError("corvana failed");
            break;
        }
        state.SetIterationTime(s);
    }
}

void laterLaunches(benchmark::State& state, const fs::path& resources) {
    Folder folder;
    fs::path script = quitScript(folder);
    fs::path home = folder.path / "home";
    fs::create_directories(home);
    if (launch(home, script, false, resources) < 0) {  // the first launch fills the database
        state.SkipWithError("corvana failed");
        return;
    }
    for (auto _ : state) {
        double s = launch(home, script, false, resources);
        if (s < 0) {
            state.SkipWithError("corvana failed");
            break;
        }
        state.SetIterationTime(s);
    }
}

void BM_FirstLaunch(benchmark::State& state) {
    firstLaunches(state, {});
    setGoal(state, 80);
}
BENCHMARK(BM_FirstLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LaterLaunch(benchmark::State& state) {
    laterLaunches(state, {});
    setGoal(state, 40);
}
BENCHMARK(BM_LaterLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FirstLaunchGrown100x(benchmark::State& state) {
    if (grownPackage().empty()) {
        state.SkipWithError("scripts/grow_package failed");
        return;
    }
    firstLaunches(state, grownPackage());
    setGoal(state, 1000);
}
BENCHMARK(BM_FirstLaunchGrown100x)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LaterLaunchGrown100x(benchmark::State& state) {
    if (grownPackage().empty()) {
        state.SkipWithError("scripts/grow_package failed");
        return;
    }
    laterLaunches(state, grownPackage());
    setGoal(state, 150);
}
BENCHMARK(BM_LaterLaunchGrown100x)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Keeps every core busy twice over while it lives, as a shared build machine is: a launch's page
// faults and system calls cost more then, so the launch goals are measured both ways.
class BusyMachine {
  public:
    BusyMachine() {
        const unsigned loops = 2 * std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < loops; ++i)
            threads_.emplace_back([this] {
                std::uint64_t n = 0;
                while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++n);
            });
    }
    ~BusyMachine() {
        stop_ = true;
        for (auto& thread : threads_) thread.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// What many launches without the CRM's server leave in a home: both saved queues at their bound;
// and a signed-in social session in the keychain, which every launch reads and writes again.
void fillQueuesAndKeychain(const fs::path& home) {
    setenv("CORVANA_HOME", home.c_str(), 1);
    setenv("CORVANA_KEYCHAIN_DIR", (home.string() + "-keys").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto client = QVCRM::create();
    std::vector<QVCUserAttributeOperation> operations;
    for (std::size_t i = 0; i < 2 * QVCRM::kMaxQueuedEvents; ++i) {
        client->trackEvent(std::uint64_t(300 + i % 40),
                           std::string("setting-") + std::to_string(i % 7),
                           base::Dictionary{{"screen", base::Value("home")},
                                            {"count", base::Value(std::int64_t(i))}});
        if (auto op = QVCUserAttributeOperation::setOperationWithName(
                "attribute_" + std::to_string(i % 60), std::int64_t(i)))
            operations.push_back(*op);
    }
    client->performUserAttributeOperations(std::move(operations));
    client->archive();

    QVSSession session(QVSAppManager::kDefaultSecureStoreKey);
    session.deviceId = "3f1c0c52-device";
    session.userId = 4711;
    session.email = "ann@example.com";
    session.password = "Zq-4-secret-pw";
    session.userInfo.name = "Ann";
    (void)svc::Keychain::setDictionary(session.sessionDictionary(), session.secureStoreKey());
    base::UserDefaults defaults((home / "Library/Preferences/com.nevoria.corvana.plist").string());
    (void)defaults.set(QVSSession::kRecentUsersKey,
                       base::Value(base::Array{base::Value(session.secureStoreKey())}));
    (void)defaults.synchronize();
}

// Times `measured` and `reference` in turn, the order swapped each time, so that the machine's
// drift during the run moves both alike: the ratio is the median of the pairs' ratios. Each
// returns its seconds, or a negative number when corvana failed.
void timeInPairs(benchmark::State& state, const std::function<double()>& measured,
                 const std::function<double()>& reference, const char* referenceCounter,
                 const char* goal) {
    std::vector<double> measuredTimes, referenceTimes, ratios;
    for (auto _ : state) {
        const bool measuredFirst = measuredTimes.size() % 2 == 1;
        double first = measuredFirst ? measured() : 0;
        const double other = reference();
        if (!measuredFirst) first = measured();
        if (first < 0 || other < 0) {
            state.SkipWithError("corvana failed");
            return;
        }
        measuredTimes.push_back(first);
        referenceTimes.push_back(other);
        ratios.push_back(first / other);
        state.SetIterationTime(first);
    }
    state.counters["median_us"] = median(measuredTimes) * 1e6;
    state.counters[referenceCounter] = median(referenceTimes) * 1e6;
    state.counters["ratio"] = median(ratios);
    state.SetLabel(goal);
}

// Later launches of a home with full queues and a keychain beside those of a plain home.
void fullQueuesAndKeychain(benchmark::State& state, bool busy) {
    Folder folder;
    fs::path script = quitScript(folder);
    fs::path plain = folder.path / "plain", full = folder.path / "full";
    fs::create_directories(plain);
    fs::create_directories(full);
    if (launch(plain, script) < 0 || launch(full, script) < 0) {
        state.SkipWithError("corvana failed");
        return;
    }
    fillQueuesAndKeychain(full);
    std::optional<BusyMachine> load;
    if (busy) load.emplace();
    timeInPairs(
        state, [&] { return launch(full, script); }, [&] { return launch(plain, script); },
        "reference_median_us", "goal: under 1.5 x a plain later launch");
}

void BM_LaterLaunchWithFullQueuesAndKeychain(benchmark::State& state) {
    fullQueuesAndKeychain(state, false);
}
BENCHMARK(BM_LaterLaunchWithFullQueuesAndKeychain)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_LaterLaunchWithFullQueuesAndKeychainBusy(benchmark::State& state) {
    fullQueuesAndKeychain(state, true);
}
BENCHMARK(BM_LaterLaunchWithFullQueuesAndKeychainBusy)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// Later launches of a home with full queues and a keychain beside `corvana --version`.
void BM_LaterLaunchWithFullQueuesAndKeychainBesideVersion(benchmark::State& state) {
    Folder folder;
    fs::path script = quitScript(folder);
    fs::path full = folder.path / "full";
    fs::create_directories(full);
    if (launch(full, script) < 0) {
        state.SkipWithError("corvana failed");
        return;
    }
    fillQueuesAndKeychain(full);
    timeInPairs(
        state, [&] { return launch(full, script); }, [&] { return launch(folder.path, {}, true); },
        "version_median_us", "goal: under 2.5 x corvana --version");
}
BENCHMARK(BM_LaterLaunchWithFullQueuesAndKeychainBesideVersion)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// A later launch beside `corvana --version`.
void laterLaunchBesideVersion(benchmark::State& state, bool busy) {
    Folder folder;
    fs::path script = quitScript(folder);
    fs::path home = folder.path / "home";
    fs::create_directories(home);
    if (launch(home, script) < 0) {
        state.SkipWithError("corvana failed");
        return;
    }
    std::optional<BusyMachine> load;
    if (busy) load.emplace();
    timeInPairs(
        state, [&] { return launch(home, script); }, [&] { return launch(folder.path, {}, true); },
        "version_median_us", "goal: under 2.5 x corvana --version");
}

void BM_LaterLaunchBesideVersion(benchmark::State& state) {
    laterLaunchBesideVersion(state, false);
}
BENCHMARK(BM_LaterLaunchBesideVersion)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The same with every core busy twice over.
void BM_LaterLaunchBesideVersionBusy(benchmark::State& state) {
    laterLaunchBesideVersion(state, true);
}
BENCHMARK(BM_LaterLaunchBesideVersionBusy)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// A home as a person has it: signed in to the social network through the peers, the CRM's
// settings and offers received, the keychain's key in a key file, no session bus. scripts/bench
// makes it with scripted runs against the loopback peers and names it in
// CORVANA_BENCH_PERSON_HOME (its key file, pasteboards and the run's environment beside it);
// its later launches know the same servers, which no longer run. Each timed launch starts
// from the home as made, put back in place (the key file is named after the home's path): an
// offline launch leaves the CRM's queues longer, which their own case above measures.
class PersonsHome {
  public:
    explicit PersonsHome(fs::path home) : home_(std::move(home)) {
        for (const fs::path& part : parts()) copyChanged(part, kept_.path / part.filename());
    }
    // Only what a launch changed is written back: a few small files.
    void restore() const {
        for (const fs::path& part : parts()) copyChanged(kept_.path / part.filename(), part);
    }
    const fs::path& path() const { return home_; }

  private:
    std::vector<fs::path> parts() const { return {home_, home_.string() + "-pasteboards"}; }
    // Makes `to` the same tree as `from`, times included (a cache the launch finds older than
    // its source is made again), leaving the files that are the same as they are.
    // The peers' own state ("peers/" in the home) is theirs: a running peer writes it.
    static void copyChanged(const fs::path& from, const fs::path& to) {
        std::error_code ec;
        auto peers = [](const fs::path& relative) { return *relative.begin() == "peers"; };
        std::vector<fs::path> extra;
        for (const auto& entry : fs::recursive_directory_iterator(to, ec)) {
            const fs::path relative = fs::relative(entry.path(), to);
            if (!peers(relative) && !fs::exists(from / relative, ec)) extra.push_back(entry.path());
        }
        for (const auto& path : extra) fs::remove_all(path, ec);
        fs::create_directories(to, ec);
        std::vector<std::pair<fs::path, fs::file_time_type>> times;
        for (const auto& entry : fs::recursive_directory_iterator(from, ec)) {
            const fs::path relative = fs::relative(entry.path(), from);
            if (peers(relative)) continue;
            const fs::path target = to / relative;
            if (entry.is_directory() && !entry.is_symlink()) {
                fs::create_directories(target, ec);
            } else if (!fs::exists(target, ec) || entry.is_symlink() ||
                       fs::file_size(target, ec) != entry.file_size() ||
                       fs::last_write_time(target, ec) != entry.last_write_time()) {
                fs::remove(target, ec);
                fs::copy(entry.path(), target, fs::copy_options::copy_symlinks, ec);
            }
            if (!entry.is_symlink()) times.emplace_back(target, entry.last_write_time());
        }
        times.emplace_back(to, fs::last_write_time(from, ec));
        // Deepest first: setting a file's time leaves its folder's alone.
        std::sort(times.begin(), times.end(),
                  [](const auto& a, const auto& b) { return a.first.string() > b.first.string(); });
        for (const auto& [path, time] : times) fs::last_write_time(path, time, ec);
    }
    fs::path home_;
    Folder kept_;
};

// The environment the runs that made the home gave corvana ("<home>-environment", one
// NAME=value a line), without what launch() sets itself.
std::vector<std::string> serversOf(const fs::path& home) {
    std::vector<std::string> entries;
    std::ifstream in(home.string() + "-environment");
    for (std::string line; std::getline(in, line);) {
        const std::string name = line.substr(0, line.find('=') + 1);
        if (name != "CORVANA_HOME=" && name != "CORVANA_KEYCHAIN_DIR=" &&
            name != "CORVANA_PASTEBOARD_DIR=" && name != "CORVANA_RESOURCES=" && !name.empty())
            entries.push_back(line);
    }
    return entries;
}

void personsLaterLaunchBesideVersion(benchmark::State& state, bool busy, const char* goal) {
    const char* made = std::getenv("CORVANA_BENCH_PERSON_HOME");
    if (!made || !fs::is_directory(made)) {
        state.SkipWithError("no person's home: scripts/bench makes it");
        return;
    }
    Folder folder;
    const fs::path script = quitScript(folder);
    const PersonsHome home(made);
    const std::vector<std::string> servers = serversOf(home.path());
    if (servers.empty()) {
        state.SkipWithError("no environment beside the person's home: scripts/bench makes it");
        return;
    }
    if (launch(home.path(), script, false, {}, servers) < 0) {
        state.SkipWithError("corvana failed");
        return;
    }
    std::optional<BusyMachine> load;
    if (busy) load.emplace();
    timeInPairs(
        state,
        [&] {
            home.restore();
            return launch(home.path(), script, false, {}, servers);
        },
        [&] { return launch(folder.path, {}, true); }, "version_median_us", goal);
    home.restore();
}

void BM_PersonsLaterLaunchBesideVersion(benchmark::State& state) {
    personsLaterLaunchBesideVersion(state, false, "goal: under 2.5 x corvana --version");
}
BENCHMARK(BM_PersonsLaterLaunchBesideVersion)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_PersonsLaterLaunchBesideVersionBusy(benchmark::State& state) {
    personsLaterLaunchBesideVersion(state, true, "goal: under 3 x corvana --version");
}
BENCHMARK(BM_PersonsLaterLaunchBesideVersionBusy)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// A device trusts the system's certificates, where the test runs trust the peers' authorities
// from a file of their own (CORVANA_CA_FILE): the settled launch trusts as a device does, the
// system's folder first, then a hashed folder of the peers' authorities beside it
// (SSL_CERT_DIR), as an administrator adds one. False when the authorities cannot be read.
bool trustAsADeviceDoes(const fs::path& folder) {
    const char* caFile = std::getenv("CORVANA_CA_FILE");
    if (!caFile || !*caFile) return true;
    BIO* in = BIO_new_file(caFile, "r");
    if (!in) return false;
    const fs::path hashed = folder / "trusted";
    fs::create_directories(hashed);
    std::map<unsigned long, int> taken;
    int written = 0;
    while (X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr)) {
        const unsigned long hash = X509_subject_name_hash(certificate);
        char name[32];
        std::snprintf(name, sizeof name, "%08lx.%d", hash, taken[hash]++);
        if (FILE* out = std::fopen((hashed / name).c_str(), "w")) {
            written += PEM_write_X509(out, certificate);
            std::fclose(out);
        }
        X509_free(certificate);
    }
    ERR_clear_error();
    BIO_free(in);
    if (written == 0) return false;
    const std::string folders = std::string(X509_get_default_cert_dir()) + ":" + hashed.string();
    setenv("SSL_CERT_DIR", folders.c_str(), 1);
    unsetenv("SSL_CERT_FILE");
    unsetenv("CORVANA_CA_FILE");
    return true;
}

// A person's home launched until it has settled, with the peers up: scripts/bench runs this case
// under scripts/run, whose environment names them. Also gives the settled launch's peak memory
// beside that of `corvana --version`.
void BM_PersonsSettledLaterLaunchBesideVersion(benchmark::State& state) {
    const char* made = std::getenv("CORVANA_BENCH_PERSON_HOME");
    if (!made || !fs::is_directory(made)) {
        state.SkipWithError("no person's home: scripts/bench makes it");
        return;
    }
    if (!std::getenv("CORVANA_CRM_PORT")) {
        state.SkipWithError("no peers: scripts/bench runs this case under scripts/run");
        return;
    }
    Folder folder;
    const fs::path script = folder.path / "settle.script";
    std::ofstream(script) << "settle 30\nquit\n";
    if (!trustAsADeviceDoes(folder.path)) {
        state.SkipWithError("the peers' authorities (CORVANA_CA_FILE) cannot be read");
        return;
    }
    const PersonsHome home(made);
    if (launch(home.path(), script, false, {}, {}, true) < 0) {
        state.SkipWithError("corvana failed or did not settle");
        return;
    }
    std::vector<double> peaks, versionPeaks;
    timeInPairs(
        state,
        [&] {
            home.restore();
            long kib = 0;
            const double s = launch(home.path(), script, false, {}, {}, true, &kib);
            peaks.push_back(double(kib) / 1024);
            return s;
        },
        [&] {
            long kib = 0;
            const double s = launch(folder.path, {}, true, {}, {}, false, &kib);
            versionPeaks.push_back(double(kib) / 1024);
            return s;
        },
        "version_median_us", "goal: under 4 x corvana --version");
    home.restore();
    if (!peaks.empty()) {
        state.counters["peak_mib"] = median(peaks);
        state.counters["version_peak_mib"] = median(versionPeaks);
    }
}
BENCHMARK(BM_PersonsSettledLaterLaunchBesideVersion)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The floor: starting the process and its libraries, printing the version and leaving.
void BM_ProcessOnly(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) {
        double s = launch(folder.path, {}, true);
        if (s < 0) {
            state.SkipWithError("corvana failed");
            break;
        }
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_ProcessOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
