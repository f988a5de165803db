// End to end: the sign-in kept in the keychain, whose key is in a real Secret Service
// (gnome-keyring on a private session bus, handed in as CORVANA_TEST_SECRET_SERVICE_BUS by the
// ctest entry test_app_launch.SecretService; elsewhere skipped). A keyring locked at a launch,
// or a daemon that does not answer, costs neither the sign-in nor the launch's time.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/Value.h"
#include "platform/svc/Keychain.h"
#include "social/core/QVSSession.h"

namespace {

namespace fs = std::filesystem;
using testsupport::launchData;

class KeyringEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bus = std::getenv("CORVANA_TEST_SECRET_SERVICE_BUS");
        if (!bus || !*bus) GTEST_SKIP() << "no Secret Service handed in";
        bus_ = bus;
        ASSERT_NO_FATAL_FAILURE(peers.start(home, launchData() / "crm_settings.json"));
    }
    void TearDown() override {
        if (changed_) daemon("--restart unlocked");
    }
    // --restart locked|unlocked, --stop, --continue, --quit
    void daemon(const std::string& how) {
        const char* control = std::getenv("CORVANA_TEST_SECRET_SERVICE_CONTROL");
        ASSERT_TRUE(control && *control);
        changed_ = true;
        ASSERT_EQ(std::system((std::string(control) + " " + how).c_str()), 0) << how;
    }
    // With `bus` false, a launch with no session bus at all (a console login).
    testsupport::ScriptRun app(bool bus = true) const {
        testsupport::ScriptRun run;
        run.environment = peers.environment;
        run.environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + (bus ? bus_ : std::string()));
        run.environment.push_back(testsupport::photoLibrary(home, {{"beach.png", {400, 300}}}));
        run.limit = std::chrono::seconds(180);
        return run;
    }
    bool keyFileExists() const {
        const fs::path folder = std::getenv("CORVANA_KEYCHAIN_DIR");
        return fs::exists(folder) && !fs::is_empty(folder);
    }

    // Whether a copy of the keychain was set aside ("keychain.bin.unreadable-<seconds>").
    bool setAside() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(home / "Library/Keychains", error))
            if (entry.path().filename().string().rfind("keychain.bin.unreadable", 0) == 0)
                return true;
        return false;
    }

    // The e-mail of the sign-in the keychain holds (under the session's key the settings name
    // last), read as a launch would.
    std::string storedEmail() const {
        base::UserDefaults settings(base::UserDefaults::standard()->path());
        auto keys = settings.arrayForKey(QVSSession::kRecentUsersKey);
        const std::string* key = keys && !keys->empty() ? keys->back().getString() : nullptr;
        if (!key) return {};
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
        svc::Keychain::resetForTesting();
        svc::Keychain::prepare();  // so the read waits for the keyring's answer
        auto session = svc::Keychain::dictionaryForKey(*key);
        svc::Keychain::resetForTesting();
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        const std::string* email = session ? (*session)["email"].getString() : nullptr;
        return email ? *email : std::string();
    }

    // Starts corvana on `script` while the keyring is locked; once the log in the transcript shows
    // `cue` (the log is written at once, the screens at the end), the keyring is unlocked, and the
    // run goes on until `finish` (given the run) returns.
    void unlockWhileRunning(
        const std::string& script, bool fast, const std::string& cue,
        const std::function<void(testsupport::Child&, const fs::path&)>& finish) {
        daemon("--restart locked");
        const std::string before = testsupport::readFile(keychain());
        const fs::path text = home.string() + "-" + fs::path(script).stem().string() + ".txt";
        std::vector<std::string> argv{(testsupport::buildDir() / "corvana").string()};
        if (fast) argv.push_back("--fast");
        argv.insert(argv.end(), {"--script", (launchData() / script).string()});
        auto environment = app().environment;
        environment.push_back("LANGUAGE=en");
        environment.push_back("CORVANA_LOG_SYSLOG=0");
        testsupport::Child run(argv, environment, text);
        ASSERT_TRUE(run.started());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (testsupport::readFile(text).find(cue) == std::string::npos &&
               std::chrono::steady_clock::now() < limit &&
               !run.waitFor(std::chrono::milliseconds(100)))
            ;
        ASSERT_NE(testsupport::readFile(text).find(cue), std::string::npos)
            << testsupport::readFile(text);
        EXPECT_EQ(testsupport::readFile(keychain()), before) << "nothing written while locked";
        daemon("--restart unlocked");
        finish(run, text);
    }
    fs::path keychain() const { return home / "Library/Keychains/keychain.bin"; }

    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    std::string bus_;
    bool changed_ = false;
};

// Signed in with the keyring unlocked; a launch with it locked shows the login, and a sign-in
// there is not kept; unlocked again, the first sign-in is there, and no key file was made.
TEST_F(KeyringEndToEnd, ALaunchWithTheKeyringLockedLosesNoSignIn) {
    auto first = app();
    ASSERT_NO_FATAL_FAILURE(first.run(home, "keyring_signin.script"));
    EXPECT_FALSE(keyFileExists());

    daemon("--restart locked");
    auto locked = app();
    ASSERT_NO_FATAL_FAILURE(locked.run(home, "keyring_signin.script"));
    EXPECT_NE(locked.transcript.find("keychain: cannot write it"), std::string::npos);
    EXPECT_FALSE(keyFileExists());

    daemon("--restart unlocked");
    auto unlocked = app();
    ASSERT_NO_FATAL_FAILURE(unlocked.run(home, "keyring_signed_in.script"));
    EXPECT_FALSE(keyFileExists());
}

// A keyring daemon that does not answer costs the launch one short wait, not D-Bus time-outs of
// 25 s: the launch and its keychain reads end well before one of them. Its keychain is left as
// it is, and the sign-in is there once the daemon answers again.
TEST_F(KeyringEndToEnd, ALaunchWithTheDaemonStoppedIsNotHeldUp) {
    auto first = app();
    ASSERT_NO_FATAL_FAILURE(first.run(home, "keyring_signin.script"));

    daemon("--stop");
    auto stopped = app();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(stopped.run(home, "keyring_signin.script"));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), 25.0) << "well before one D-Bus time-out";
    EXPECT_NE(stopped.transcript.find("daemon is stopped"), std::string::npos);

    daemon("--continue");
    auto again = app();
    ASSERT_NO_FATAL_FAILURE(again.run(home, "keyring_signed_in.script"));
    EXPECT_FALSE(keyFileExists());
}

// A keyring that the bus starts at the launch's first question (after a login; here one that
// takes 1.5 s to come up, as on a busy machine) is waited for: the launch is signed in.
TEST_F(KeyringEndToEnd, ALaunchWhileTheBusStartsTheKeyringIsSignedIn) {
    auto first = app();
    ASSERT_NO_FATAL_FAILURE(first.run(home, "keyring_signin.script"));

    daemon("--quit");
    auto starting = app();
    ASSERT_NO_FATAL_FAILURE(starting.run(home, "keyring_signed_in.script"));
    EXPECT_EQ(starting.transcript.find("did not answer"), std::string::npos);
    EXPECT_FALSE(keyFileExists());
}

// A launch with no session bus (a console login) finds no keyring running: the keychain the
// keyring's key sealed is left as it is (no key file, nothing set aside), a sign-in there is
// kept for that launch only, and back on the desktop the first sign-in is there.
TEST_F(KeyringEndToEnd, ALaunchWithNoSessionBusLeavesTheKeyringsKeychainAlone) {
    auto first = app();
    ASSERT_NO_FATAL_FAILURE(first.run(home, "keyring_signin.script"));

    auto console = app(false);
    ASSERT_NO_FATAL_FAILURE(console.run(home, "keyring_signin.script"));
    EXPECT_NE(console.transcript.find("no keyring is running"), std::string::npos);
    EXPECT_EQ(console.transcript.find("starting empty"), std::string::npos);
    EXPECT_FALSE(keyFileExists());
    EXPECT_FALSE(setAside());

    auto desktop = app();
    ASSERT_NO_FATAL_FAILURE(desktop.run(home, "keyring_signed_in.script"));
    EXPECT_FALSE(keyFileExists());
}

// Signed in as ann, the keyring locked, signed in as bo, the keyring unlocked while the
// application runs, and no save after: what was saved meanwhile is written at once, so the next
// launch is signed in as bo, whether the run quits or is killed once the keychain is written;
// and so again the other way round.
TEST_F(KeyringEndToEnd, ASignInTheLockedKeyringSawIsWrittenOnceItIsUnlocked) {
    auto first = app();
    ASSERT_NO_FATAL_FAILURE(first.run(home, "keyring_signin.script"));
    ASSERT_EQ(storedEmail(), "ann@halvio.test");

    // Its `wait` in real time, for the unlock to come while it runs.
    ASSERT_NO_FATAL_FAILURE(unlockWhileRunning(
        "keyring_signin_bo_unlocked.script", false, "keychain: cannot write it",
        [](testsupport::Child& run, const fs::path& text) {
            const auto status = run.waitFor(std::chrono::seconds(120));
            EXPECT_TRUE(testsupport::ranCleanly(status, testsupport::readFile(text)));
        }));
    EXPECT_EQ(storedEmail(), "bo@halvio.test");
    auto quitAfter = app();
    ASSERT_NO_FATAL_FAILURE(quitAfter.run(home, "keyring_signed_in.script"));
    EXPECT_EQ(storedEmail(), "bo@halvio.test");

    const std::string bos = testsupport::readFile(keychain());
    ASSERT_NO_FATAL_FAILURE(unlockWhileRunning(
        "keyring_signin_ann_killed.script", true, "keychain: cannot write it",
        [&](testsupport::Child& run, const fs::path&) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (testsupport::readFile(keychain()) == bos &&
                   std::chrono::steady_clock::now() < limit &&
                   !run.waitFor(std::chrono::milliseconds(100)))
                ;
            EXPECT_NE(testsupport::readFile(keychain()), bos) << "written while it runs";
            run.killWith(SIGKILL);
        }));
    EXPECT_EQ(storedEmail(), "ann@halvio.test");
    auto killedAfter = app();
    ASSERT_NO_FATAL_FAILURE(killedAfter.run(home, "keyring_signed_in.script"));
    EXPECT_FALSE(keyFileExists());
}

// The first sign-in of a home while the keyring daemon does not answer: there is no keychain to
// protect, so its key goes to a key file, the log says so, and the next launch is signed in.
TEST_F(KeyringEndToEnd, AFirstSignInWhileTheDaemonHangsIsKept) {
    daemon("--stop");
    auto stopped = app();
    ASSERT_NO_FATAL_FAILURE(stopped.run(home, "keyring_signin.script"));
    EXPECT_NE(stopped.transcript.find("its new key is kept in the key file"), std::string::npos);
    EXPECT_TRUE(keyFileExists());

    daemon("--continue");
    auto again = app();
    ASSERT_NO_FATAL_FAILURE(again.run(home, "keyring_signed_in.script"));
}

}  // namespace
