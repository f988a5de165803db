// End to end: a signed-in home on a machine as people have it. The home lies under a linked
// folder, is reached by two spellings, lies deep, or is read-only for a launch. Each case checks
// the first screen, the sign-in at the next launch, and that nothing saved is lost.
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "support/Transcript.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

// A folder mounted read-only over itself while this lives; root only.
class ReadOnlyMount {
  public:
    explicit ReadOnlyMount(const fs::path& folder) : folder_(folder) {
        if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
        mounted_ = true;
        readOnly_ = ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                            nullptr) == 0;
    }
    ~ReadOnlyMount() {
        if (mounted_) (void)::umount2(folder_.c_str(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    bool readOnly() const { return readOnly_; }

  private:
    fs::path folder_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

class HostileMachineEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
        ASSERT_NO_FATAL_FAILURE(content.start(home));
        photos = testsupport::photoLibrary(home, {{"beach.png", {400, 300}}});
    }

    // A run against the peers, with `environment` added (a home's setting, most often).
    testsupport::ScriptRun app(const std::vector<std::string>& environment = {}) const {
        testsupport::ScriptRun run;
        run.environment = peers.environment;
        run.environment.push_back(content.environment());
        run.environment.push_back(photos);
        run.environment.insert(run.environment.end(), environment.begin(), environment.end());
        run.limit = std::chrono::seconds(240);
        return run;
    }

    // Signs in by e-mail on the first screen of a new home; fails unless the first screen shows
    // the catalogue, with no alert over it.
    void signIn(const std::vector<std::string>& environment, const std::string& name) {
        auto first = app(environment);
        ASSERT_NO_FATAL_FAILURE(first.run(home.string() + "-" + name, "keyring_signin.script"))
            << testsupport::tail(first.transcript);
        EXPECT_EQ(first.transcript.find("Not enough storage"), std::string::npos);
    }

    // A launch that shows the first screen, then the side menu; whether it names the person.
    bool signedInAtLaunch(const std::vector<std::string>& environment, const std::string& name) {
        auto launch = app(environment);
        launch.play(home.string() + "-" + name, "hostile_home_launch.script");
        EXPECT_TRUE(testsupport::ranCleanly(launch.status, launch.transcript))
            << testsupport::tail(launch.transcript);
        EXPECT_EQ(launch.transcript.find("Not enough storage"), std::string::npos);
        const auto tapped = launch.transcript.find("> tap menu");
        return tapped != std::string::npos &&
               launch.transcript.find("text=\"Ann Lee\"", tapped) != std::string::npos;
    }

    // The names of the entries in a folder, sorted.
    static std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Nothing the sign-in keeps was set aside or made twice: one key, one keychain.
    void expectOneKeyAndKeychain(const fs::path& realHome) const {
        auto keyFiles = names(keys);
        std::erase_if(keyFiles, [](const std::string& name) { return !name.ends_with(".key"); });
        EXPECT_EQ(keyFiles.size(), 1u) << "one key for the home";
        const auto kept = names(realHome / "Library/Keychains");
        EXPECT_TRUE(std::count(kept.begin(), kept.end(), "keychain.bin"));
        for (const auto& name : kept)
            EXPECT_EQ(name.find("unreadable"), std::string::npos) << name << " was set aside";
    }

    const fs::path home = std::getenv("CORVANA_HOME");
    const fs::path keys = std::getenv("CORVANA_KEYCHAIN_DIR");
    testsupport::CrmPeers peers;
    testsupport::ContentPeer content;
    std::string photos;
};

// A dotfile manager's ~/.local, a link to a folder elsewhere; and the home's own setting through
// a link. The links above the home are followed: its stores open, and its key is found.
TEST_F(HostileMachineEndToEnd, AHomeUnderALinkedFolder) {
    const fs::path person = home.string() + "-person";
    const fs::path dotfiles = home.string() + "-dotfiles";
    fs::create_directories(dotfiles / ".local/share");
    fs::create_directories(person);
    fs::create_directory_symlink(dotfiles / ".local", person / ".local");
    const std::vector<std::string> usual{
        "CORVANA_HOME=", "XDG_DATA_HOME=", "HOME=" + person.string()};
    const fs::path realHome = dotfiles / ".local/share/corvana";

    ASSERT_NO_FATAL_FAILURE(signIn(usual, "linked-first"));
    EXPECT_TRUE(fs::is_regular_file(realHome / "Library/Private Documents/Corvana.sqlite"));
    EXPECT_TRUE(signedInAtLaunch(usual, "linked-next"));

    const fs::path homeLink = home.string() + "-home-link";
    fs::create_directory_symlink(realHome, homeLink);
    EXPECT_TRUE(signedInAtLaunch({"CORVANA_HOME=" + homeLink.string()}, "linked-setting"));
    EXPECT_TRUE(signedInAtLaunch(usual, "linked-again"));
    expectOneKeyAndKeychain(realHome);
}

// One home by another spelling: "<home>/./", a link to it, "<home>/x/.."; the sign-in is found by
// each, and at the usual spelling again.
TEST_F(HostileMachineEndToEnd, OneHomeByTwoSpellings) {
    ASSERT_NO_FATAL_FAILURE(signIn({}, "spelled-first"));
    const fs::path link = home.string() + "-link";
    fs::create_directory_symlink(home, link);
    for (const std::string& spelling :
         {home.string() + "/./", link.string(), (home / "Documents/..").string()}) {
        SCOPED_TRACE(spelling);
        EXPECT_TRUE(signedInAtLaunch({"CORVANA_HOME=" + spelling}, "spelled"));
        EXPECT_TRUE(signedInAtLaunch({}, "spelled-usual"));
    }
    expectOneKeyAndKeychain(home);
}

// A home deep in folders works as far as its database can lie; past that, the launch says why
// the database cannot be opened, not that the storage is full.
TEST_F(HostileMachineEndToEnd, ALongHomePath) {
    std::string deep = home.string() + "-deep";
    while (deep.size() < 420) deep += "/" + std::string(40, 'd');
    const std::vector<std::string> inDeep{"CORVANA_HOME=" + deep + "/corvana"};
    ASSERT_NO_FATAL_FAILURE(signIn(inDeep, "deep-first"));
    EXPECT_TRUE(signedInAtLaunch(inDeep, "deep-next"));

    std::string tooDeep = deep;
    while (tooDeep.size() < 520) tooDeep += "/" + std::string(40, 't');
    const fs::path script = home.string() + "-too-deep.script";
    std::ofstream(script) << "until 60 Error\nquit\n";
    auto launch = app({"CORVANA_HOME=" + tooDeep + "/corvana"});
    ASSERT_NO_FATAL_FAILURE(launch.run(home.string() + "-too-deep", script));
    EXPECT_NE(launch.transcript.find("its path is longer than the database can take"),
              std::string::npos)
        << testsupport::tail(launch.transcript);
    EXPECT_EQ(launch.transcript.find("Not enough storage"), std::string::npos);
}

// A read-only home: the launch says only that, and changes nothing; once it can be written again
// the person is signed in.
TEST_F(HostileMachineEndToEnd, AReadOnlyHome) {
    if (::geteuid() != 0) GTEST_SKIP() << "a read-only mount of the home needs root";
    ASSERT_NO_FATAL_FAILURE(signIn({}, "read-only-first"));
    const auto before = testsupport::readFile(home / "Library/Keychains/keychain.bin");
    {
        ReadOnlyMount readOnly(home);
        ASSERT_TRUE(readOnly.readOnly());
        auto launch = app();
        launch.play(home.string() + "-read-only", testsupport::quitScript(home));
        ASSERT_TRUE(launch.status.has_value());
        EXPECT_EQ(*launch.status, 1);
        EXPECT_NE(launch.transcript.find("The home folder " + home.string() + " is read-only"),
                  std::string::npos)
            << launch.transcript;
        EXPECT_EQ(launch.transcript.find(".lock"), std::string::npos) << launch.transcript;
    }
    EXPECT_EQ(testsupport::readFile(home / "Library/Keychains/keychain.bin"), before);
    EXPECT_TRUE(signedInAtLaunch({}, "read-only-next"));
    expectOneKeyAndKeychain(home);
}

}  // namespace
