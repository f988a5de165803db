// End to end: a used, signed-in home with something hostile in place of one of its files or
// folders (or one of the key folder's) at a time: a named pipe, a link to a file elsewhere, a link
// to a pipe, a folder, an empty file, garbage, a file past any cap, a file the user cannot read
// and, as root, another user's entry. Each launch shows the first screen within a bound, changes
// nothing outside the home, loses no other entry (and the sign-in only with an entry that holds
// it), leaves another user's entry as it was, and the next plain launch works.
//
// The suite runs a sample of entries and kinds. With CORVANA_HOSTILE_HOME=all the test runs every
// entry with every kind and prints a line a case and a summary (scripts/hostile-home);
// CORVANA_HOSTILE_HOME_SHARD=i/n runs every n-th case from the i-th, CORVANA_HOSTILE_HOME_ONLY
// only the entries whose name holds that text (with a last "$", ends with it).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "platform/base/Files.h"
#include "support/NamedPipe.h"
#include "support/Transcript.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

enum class Hostility {
    Pipe,
    LinkElsewhere,
    LinkToPipe,
    Folder,
    EmptyFile,
    Garbage,
    PastCap,
    Unreadable,
    OtherUsers,
};

struct HostilityKind {
    Hostility kind;
    const char* name;
};

constexpr HostilityKind kHostilities[] = {
    {Hostility::Pipe, "a named pipe"},
    {Hostility::LinkElsewhere, "a link to a file elsewhere"},
    {Hostility::LinkToPipe, "a link to a pipe"},
    {Hostility::Folder, "a folder"},
    {Hostility::EmptyFile, "an empty file"},
    {Hostility::Garbage, "garbage"},
    {Hostility::PastCap, "a file past its cap"},
    {Hostility::Unreadable, "an entry the user cannot read"},
    {Hostility::OtherUsers, "another user's entry"},
};

// Far past what any kept file may hold; sparse, so it costs no disk.
constexpr std::uintmax_t kPastCapSize = 200ull << 20;
// Who owns "another user's entry": nobody.
constexpr uid_t kOtherUser = 65534;
// A launch that has not shown its first screen and quit by then has hung.
constexpr auto kLaunchBound = std::chrono::seconds(60);

std::string hostileSetting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether an entry's name holds `text`; with a last "$", whether it ends with the rest.
bool hostileNameMatches(const std::string& name, const std::string& text) {
    if (!text.empty() && text.back() == '$')
        return name.ends_with(std::string_view(text).substr(0, text.size() - 1));
    return name.find(text) != std::string::npos;
}

// The failed commands of a run, or the end of its transcript when none failed (it ended badly).
std::string hostileFailedCommands(const std::string& transcript) {
    std::string out;
    for (auto at = testsupport::commandError(transcript); at != std::string::npos;
         at = testsupport::commandError(transcript, at + 1))
        out += "  " + transcript.substr(at, transcript.find('\n', at) - at) + "\n";
    return out.empty() ? testsupport::tail(transcript, 1500) + "\n" : out;
}

// What an alert over the first screen says, when the launch's one failed command is the menu's
// tap that the alert kept off (the launch then told of a damaged entry, as it may; corvana ends
// with status 1 for the failed tap).
std::optional<std::string> hostileAlert(const std::string& transcript) {
    const auto first = testsupport::commandError(transcript);
    if (first == std::string::npos ||
        testsupport::commandError(transcript, first + 1) != std::string::npos)
        return std::nullopt;
    const std::string covered = "error: tap: 'menu' is covered by AlertView showing ";
    if (transcript.compare(first, covered.size(), covered) != 0) return std::nullopt;
    const auto end = transcript.find('\n', first);
    std::string title = transcript.substr(first + covered.size(), end - first - covered.size());
    const auto text = transcript.rfind("Label (", first);
    const auto quote = transcript.find("text=\"", text);
    if (text != std::string::npos && quote < first)
        title += ": " + transcript.substr(quote + 6, transcript.find('"', quote + 6) - quote - 6);
    return title;
}

// The log's warnings and errors in a transcript, for a failed case's report.
std::string hostileLogLines(const std::string& transcript) {
    std::istringstream lines(transcript);
    std::string out;
    int kept = 0;
    for (std::string line; std::getline(lines, line) && kept < 12;)
        if (line.find(" warning ") != std::string::npos ||
            line.find(" error ") != std::string::npos) {
            out += "  | " + line.substr(0, 240) + "\n";
            ++kept;
        }
    return out;
}

const char* hostilityName(Hostility kind) {
    for (const auto& h : kHostilities)
        if (h.kind == kind) return h.name;
    return "?";
}

// One line a file or folder (not followed when a link): kind, owner, mode, inode, size, link
// target, and the bytes of a regular file, read without waiting on anything else.
std::map<std::string, std::string> hostileSnapshot(const fs::path& root) {
    std::map<std::string, std::string> lines;
    auto describe = [&](const fs::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return;
        std::ostringstream line;
        line << std::oct << st.st_mode << std::dec << " " << st.st_uid << ":" << st.st_gid << " "
             << st.st_ino << " " << st.st_size;
        if (S_ISLNK(st.st_mode)) line << " -> " << fs::read_symlink(path).string();
        if (S_ISREG(st.st_mode) && st.st_size < (1 << 20))
            line << " " << std::hash<std::string>{}(readFile(path));
        lines[fs::relative(path, root.parent_path()).string()] = line.str();
    };
    describe(root);
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(root, ec)))
        for (auto it = fs::recursive_directory_iterator(
                 root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            describe(it->path());
    return lines;
}

// What differs between two snapshots, one line a name.
std::string hostileChanges(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
    std::string out;
    for (const auto& [name, line] : before) {
        auto now = after.find(name);
        if (now == after.end())
            out += "  removed " + name + "\n";
        else if (now->second != line)
            out += "  changed " + name + " (" + line + " -> " + now->second + ")\n";
    }
    for (const auto& [name, line] : after)
        if (!before.count(name)) out += "  added " + name + "\n";
    return out;
}

// The entries below `root` (and `root` itself when asked), not following links.
std::vector<fs::path> hostileEntries(const fs::path& root, bool withRoot) {
    std::vector<fs::path> entries;
    if (withRoot) entries.push_back(root);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.push_back(entry.path());
    return entries;
}

bool within(const fs::path& path, const fs::path& folder) {
    auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

// A copy as the application's files were: modes and modification times kept (the texts' copy is
// known by its files' times).
void copyHostileTree(const fs::path& from, const fs::path& to) {
    ASSERT_TRUE(base::files::copyTree(from, to).ok()) << from;
    fs::permissions(to, fs::status(from).permissions());
}

// Opens every folder below `path` (and a file in its place) to its owner again, so that it can
// be removed by a user without the power to read anything.
void reopenHostileTree(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec || fs::is_symlink(status)) return;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    if (fs::is_directory(status))
        for (const auto& entry : fs::directory_iterator(path, ec)) reopenHostileTree(entry.path());
}

std::string garbageBytes(std::size_t size) {
    std::mt19937 random(78);
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// The hostile thing in an entry's place, and what the test keeps to judge the launch by.
struct HostileEntry {
    std::unique_ptr<testsupport::NamedPipe> pipe;
    std::set<ino_t> inodes;  // what the test put there, for the home's mode check
    std::map<std::string, std::string> foreign;  // another user's entry as it was
};

struct HostileCase {
    fs::path entry;
    Hostility kind;
};

struct HostileOutcome {
    std::string failures;
    std::string alert;  // what an alert over the first screen said
    std::optional<long> peakMemoryKiB;
    double seconds = 0;
};

class HostileHomeEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
        ASSERT_NO_FATAL_FAILURE(content.start(home));
        outside = home.string() + "-outside";
        fs::create_directories(outside);
        std::ofstream(outside / "elsewhere.txt") << "a file of the user's, outside the home\n";
        fs::permissions(outside / "elsewhere.txt", fs::perms(0644));
        photos = testsupport::photoLibrary(home, {{"beach.png", {400, 300}}});
    }

    testsupport::ScriptRun app() const {
        testsupport::ScriptRun run;
        run.environment = peers.environment;
        run.environment.push_back(content.environment());
        run.environment.push_back(photos);
        run.limit = kLaunchBound;
        run.measuresPeakMemory = true;
        return run;
    }

    // Plays the application into a used, signed-in home and keeps a copy of it and of the key
    // folder; then learns what a plain launch of that copy keeps.
    void makeUsedHome() {
        auto use = app();
        use.limit = std::chrono::seconds(240);
        ASSERT_NO_FATAL_FAILURE(use.run(home, "hostile_home_use.script"));
        ASSERT_TRUE(fs::is_directory(keys)) << "the key went to a key file";
        for (const auto& entry : fs::directory_iterator(keys))
            signInHolders.push_back(entry.path());
        // The keychain holds the session; the settings say whose it is (a home whose settings
        // are lost starts as a first launch does, signed out).
        signInHolders.push_back(home / "Library/Keychains/keychain.bin");
        signInHolders.push_back(settingsFile());
        copyHostileTree(home, keptHome);
        copyHostileTree(keys, keptKeys);
        entries = hostileEntries(home, false);
        for (const auto& entry : hostileEntries(keys, true)) entries.push_back(entry);

        auto plain = app();
        plain.play(home, "hostile_home_launch.script");
        ASSERT_TRUE(testsupport::ranCleanly(plain.status, plain.transcript));
        ASSERT_TRUE(signedIn(plain.transcript)) << testsupport::tail(plain.transcript);
        plainPeakKiB = plain.peakMemoryKiB.value_or(0);
        for (const auto& entry : entries) {
            if (fs::symlink_status(entry).type() != typeInKeptHome(entry)) continue;
            lasting.push_back(entry);
            // A plain launch leaves these bytes as they are: so must a hostile one, but for the
            // caches, which a launch may build again from what changed (another server reply),
            // and the reminders, which every launch schedules again from the clock's second.
            if (fs::is_regular_file(fs::symlink_status(entry)) &&
                !within(entry, home / "Library/Caches") &&
                entry.filename() != "LocalNotifications.json" &&
                readFile(entry) == readFile(kept(entry)))
                unchanged.push_back(entry);
        }
    }

    // The files outside the home that the application sees: the link targets and the photos.
    std::map<std::string, std::string> outsideSnapshot() const {
        auto lines = hostileSnapshot(outside);
        lines.merge(hostileSnapshot(home.string() + "-photos"));
        return lines;
    }

    fs::path settingsFile() const { return home / "Library/Preferences/com.nevoria.corvana.plist"; }

    fs::file_type typeInKeptHome(const fs::path& entry) const {
        return fs::symlink_status(kept(entry)).type();
    }
    fs::path kept(const fs::path& entry) const {
        return within(entry, keys) ? keptKeys / fs::relative(entry, keys)
                                   : keptHome / fs::relative(entry, home);
    }
    std::string shown(const fs::path& entry) const {
        return entry.lexically_relative(home.parent_path()).string();
    }
    static bool signedIn(const std::string& transcript) {
        const auto tapped = transcript.find("> tap menu");
        return tapped != std::string::npos &&
               transcript.find("text=\"Ann Lee\"", tapped) != std::string::npos;
    }
    bool holdsSignIn(const fs::path& entry) const {
        for (const auto& holder : signInHolders)
            if (within(holder, entry)) return true;
        return false;
    }

    void restoreUsedHome() {
        reopenHostileTree(home);
        reopenHostileTree(keys);
        fs::remove_all(home);
        fs::remove_all(keys);
        copyHostileTree(keptHome, home);
        copyHostileTree(keptKeys, keys);
    }

    // Puts the hostile thing in the entry's place; none when this run cannot make it.
    std::optional<HostileEntry> makeHostile(const fs::path& entry, Hostility kind) {
        HostileEntry made;
        const bool folder = fs::is_directory(fs::symlink_status(entry));
        auto clear = [&] { fs::remove_all(entry); };
        switch (kind) {
            case Hostility::Pipe:
                clear();
                made.pipe = std::make_unique<testsupport::NamedPipe>(entry.string());
                if (!made.pipe->made()) return std::nullopt;
                break;
            case Hostility::LinkElsewhere:
                clear();
                fs::create_symlink(outside / "elsewhere.txt", entry);
                break;
            case Hostility::LinkToPipe:
                clear();
                made.pipe = std::make_unique<testsupport::NamedPipe>((outside / "pipe").string());
                if (!made.pipe->made()) return std::nullopt;
                fs::create_symlink(outside / "pipe", entry);
                break;
            case Hostility::Folder:
                clear();
                fs::create_directory(entry);
                break;
            case Hostility::EmptyFile:
                clear();
                std::ofstream{entry};
                break;
            case Hostility::Garbage: {
                const auto size =
                    folder ? 4096 : std::max<std::uintmax_t>(fs::file_size(entry), 64);
                clear();
                std::ofstream(entry, std::ios::binary) << garbageBytes(size);
                break;
            }
            case Hostility::PastCap:
                // The entry's own bytes first (a folder's place gets garbage), then zeros.
                if (folder) {
                    clear();
                    std::ofstream(entry, std::ios::binary) << garbageBytes(4096);
                }
                fs::resize_file(entry, kPastCapSize);
                break;
            case Hostility::Unreadable:
                if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) return std::nullopt;
                fs::permissions(entry, fs::perms::none);
                break;
            case Hostility::OtherUsers:
                if (::geteuid() != 0) return std::nullopt;
                for (const auto& path :
                     folder ? hostileEntries(entry, true) : std::vector<fs::path>{entry})
                    if (::lchown(path.c_str(), kOtherUser, kOtherUser) != 0) return std::nullopt;
                made.foreign = hostileSnapshot(entry);
                break;
        }
        struct stat st {};
        if (::lstat(entry.c_str(), &st) == 0) made.inodes.insert(st.st_ino);
        if (fs::is_directory(fs::symlink_status(entry)) && kind != Hostility::Unreadable)
            for (const auto& path : hostileEntries(entry, false))
                if (::lstat(path.c_str(), &st) == 0) made.inodes.insert(st.st_ino);
        return made;
    }

    // The application's own entries keep the modes it gives them: open to their owner, closed to
    // everyone else (none carried over from an entry the test put there).
    std::string strayModes(const HostileEntry& made) const {
        std::string out;
        for (const fs::path& root : {home, keys}) {
            std::error_code ec;
            if (!fs::is_directory(fs::symlink_status(root, ec))) continue;
            for (auto it = fs::recursive_directory_iterator(
                     root, fs::directory_options::skip_permission_denied, ec);
                 it != fs::recursive_directory_iterator(); it.increment(ec)) {
                struct stat st {};
                if (::lstat(it->path().c_str(), &st) != 0 || made.inodes.count(st.st_ino) ||
                    st.st_uid != ::geteuid())
                    continue;
                const mode_t want = S_ISDIR(st.st_mode) ? 0700 : 0600;
                if ((S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && (st.st_mode & 0777) != want) {
                    std::ostringstream line;
                    line << "  " << shown(it->path()) << " has mode " << std::oct
                         << (st.st_mode & 0777) << "\n";
                    out += line.str();
                }
            }
        }
        return out;
    }

    HostileOutcome runCase(const HostileCase& c) {
        HostileOutcome outcome;
        const auto started = std::chrono::steady_clock::now();
        restoreUsedHome();
        std::optional<HostileEntry> made = makeHostile(c.entry, c.kind);
        if (!made) {
            outcome.failures = "skipped: this run cannot make it";
            return outcome;
        }
        const auto outsideBefore = outsideSnapshot();
        auto hostile = app();
        if (c.kind == Hostility::Unreadable && ::geteuid() == 0)
            hostile.launcher = {"/usr/bin/setpriv", "--inh-caps=-dac_override,-dac_read_search",
                                "--bounding-set=-dac_override,-dac_read_search", "--"};
        hostile.play(home, "hostile_home_launch.script");
        outcome.peakMemoryKiB = hostile.peakMemoryKiB;
        std::string& failed = outcome.failures;
        const std::optional<std::string> alert = hostileAlert(hostile.transcript);
        if (!hostile.status)
            failed +=
                "the launch did not end within " + std::to_string(kLaunchBound.count()) + " s\n";
        else if (auto clean = testsupport::ranCleanly(hostile.status, hostile.transcript);
                 !clean && !(alert && *hostile.status <= 1))
            failed += "the launch failed:\n" + hostileFailedCommands(hostile.transcript);
        if (alert) outcome.alert = *alert;
        if (made->pipe && made->pipe->heldAReader()) failed += "a reader waited on the pipe\n";
        if (auto changes = hostileChanges(outsideBefore, outsideSnapshot()); !changes.empty())
            failed += "outside the home:\n" + changes;
        if (!made->foreign.empty())
            if (auto changes = hostileChanges(made->foreign, hostileSnapshot(c.entry));
                !changes.empty())
                failed += "another user's entry:\n" + changes;
        if (auto modes = strayModes(*made); !modes.empty()) failed += "modes:\n" + modes;
        for (const auto& entry : lasting)
            if (!within(entry, c.entry) &&
                fs::symlink_status(entry).type() != typeInKeptHome(entry))
                failed += "lost " + shown(entry) + "\n";
        const bool keepsSignIn = !holdsSignIn(c.entry);
        // Where the sign-in is kept whole, every other file a plain launch leaves alone keeps its
        // bytes: an entry rewritten with its content lost is no kept entry.
        for (const auto& entry : unchanged)
            if (keepsSignIn && !within(entry, c.entry) &&
                fs::is_regular_file(fs::symlink_status(entry)) &&
                readFile(entry) != readFile(kept(entry)))
                failed += "rewrote " + shown(entry) + ", its content lost\n";
        // Settings that cannot be read are kept as they are, neither set aside nor written over:
        // given back their mode, the next launch finds the sign-in in them.
        const bool settingsShut = c.kind == Hostility::Unreadable && c.entry == settingsFile();
        if (hostile.status && !alert && keepsSignIn && !signedIn(hostile.transcript))
            failed += "signed out\n";

        // The next plain launch, with what the test put there taken away (the shut settings
        // given back their mode).
        struct stat st {};
        const bool inPlace = ::lstat(c.entry.c_str(), &st) == 0 && made->inodes.count(st.st_ino);
        if (settingsShut) {
            if (inPlace) fs::permissions(c.entry, fs::perms::owner_read | fs::perms::owner_write);
            if (!inPlace || readFile(c.entry) != readFile(kept(c.entry)))
                failed += "the settings that could not be read were not kept\n";
        } else if (inPlace) {
            reopenHostileTree(c.entry);
            fs::remove_all(c.entry);
        }
        made->pipe.reset();
        fs::remove(outside / "pipe");
        auto next = app();
        next.play(home, "hostile_home_launch.script");
        if (auto clean = testsupport::ranCleanly(next.status, next.transcript); !clean)
            failed += "the next launch failed:\n" + hostileFailedCommands(next.transcript);
        else if ((keepsSignIn || settingsShut) && !signedIn(next.transcript))
            failed += "the next launch is signed out\n";
        if (!failed.empty() && failed.find("the launch failed") == std::string::npos)
            failed += hostileLogLines(hostile.transcript);
        outcome.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return outcome;
    }

    // Plays each case, prints a line for it and the summary, and fails with every failed case.
    void runCases(const std::vector<HostileCase>& cases) {
        int passed = 0, failedCases = 0, skipped = 0;
        std::optional<std::pair<long, std::string>> peak;
        std::string report;
        for (const auto& c : cases) {
            const std::string name = shown(c.entry) + " × " + hostilityName(c.kind);
            SCOPED_TRACE(name);
            const HostileOutcome outcome = runCase(c);
            std::ostringstream line;
            line.precision(1);
            line << std::fixed << name << ": ";
            if (outcome.failures.rfind("skipped", 0) == 0) {
                ++skipped;
                line << outcome.failures;
            } else if (outcome.failures.empty()) {
                ++passed;
                line << "ok";
                if (!outcome.alert.empty()) line << ", told in an alert (" << outcome.alert << ")";
            } else {
                ++failedCases;
                line << "FAILED";
                report += name + ":\n" + outcome.failures;
            }
            line << " (" << outcome.seconds << " s";
            if (c.kind == Hostility::PastCap && outcome.peakMemoryKiB) {
                line << ", peak memory " << *outcome.peakMemoryKiB / 1024 << " MiB";
                if (!peak || peak->first < *outcome.peakMemoryKiB)
                    peak = {*outcome.peakMemoryKiB, shown(c.entry)};
            }
            line << ")";
            std::cout << line.str() << "\n";
            if (!outcome.failures.empty() && outcome.failures.rfind("skipped", 0) != 0)
                std::cout << outcome.failures;
            std::cout.flush();
        }
        std::cout << "hostile home: " << cases.size() << " cases, " << passed << " ok, "
                  << failedCases << " failed, " << skipped << " skipped";
        if (peak)
            std::cout << "; peak memory of a launch past a cap: " << peak->first / 1024 << " MiB ("
                      << peak->second << "), of a plain launch " << plainPeakKiB / 1024 << " MiB";
        std::cout << std::endl;
        EXPECT_EQ(failedCases, 0) << report;
    }

    const fs::path home = std::getenv("CORVANA_HOME");
    const fs::path keys = std::getenv("CORVANA_KEYCHAIN_DIR");
    const fs::path keptHome = home.string() + "-kept";
    const fs::path keptKeys = home.string() + "-kept-keys";
    fs::path outside;
    std::string photos;
    testsupport::CrmPeers peers;
    testsupport::ContentPeer content;
    std::vector<fs::path> entries, lasting, unchanged, signInHolders;
    long plainPeakKiB = 0;
};

// Every entry with every kind, or the sample: entries of several owners' files (the content
// downloads, the notifications, the texts' copy, the social cache's database, the settings, the
// key folder) with the kinds each must stand.
TEST_F(HostileHomeEndToEnd, EachEntryInTurn) {
    ASSERT_NO_FATAL_FAILURE(makeUsedHome());
    std::vector<HostileCase> cases;
    const std::string mode = hostileSetting("CORVANA_HOSTILE_HOME");
    if (mode == "all") {
        const std::string only = hostileSetting("CORVANA_HOSTILE_HOME_ONLY");
        for (const auto& entry : entries)
            if (hostileNameMatches(shown(entry), only))
                for (const auto& h : kHostilities) cases.push_back({entry, h.kind});
        const std::string shard = hostileSetting("CORVANA_HOSTILE_HOME_SHARD");
        if (const auto slash = shard.find('/'); slash != std::string::npos) {
            const std::size_t index = std::stoul(shard.substr(0, slash));
            const std::size_t count = std::stoul(shard.substr(slash + 1));
            std::vector<HostileCase> mine;
            for (std::size_t i = index; i < cases.size(); i += count) mine.push_back(cases[i]);
            cases = std::move(mine);
        }
    } else {
        const std::vector<std::pair<fs::path, std::vector<Hostility>>> sample = {
            {home / "Documents/sound_2.mp3",
             {Hostility::Pipe, Hostility::Garbage, Hostility::Folder}},
            {home / "Library/LocalNotifications.json",
             {Hostility::LinkElsewhere, Hostility::PastCap, Hostility::EmptyFile}},
            {home / "Library/Caches/localization", {Hostility::OtherUsers, Hostility::Garbage}},
            {home / "Library/Caches/Social_v2.sqlite", {Hostility::Garbage}},
            {home / "Library/Preferences/com.nevoria.corvana.plist", {Hostility::Unreadable}},
            {keys, {Hostility::Unreadable, Hostility::OtherUsers, Hostility::LinkToPipe}},
        };
        for (const auto& [entry, kinds] : sample) {
            ASSERT_TRUE(fs::exists(fs::symlink_status(entry))) << entry;
            for (Hostility kind : kinds) cases.push_back({entry, kind});
        }
    }
    runCases(cases);
}

}  // namespace
