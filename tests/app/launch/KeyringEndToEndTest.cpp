// End to end: the sign-in kept in the keychain, whose key is in a real Secret Service
// (gnome-keyring on a private session bus, handed in as CORVANA_TEST_SECRET_SERVICE_BUS by the
// ctest entry test_app_launch.SecretService; elsewhere skipped). A keyring locked at a launch,
// or a daemon that does not answer, costs neither the sign-in nor the launch's time.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"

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

    bool setAside() const { return fs::exists(home / "Library/Keychains/keychain.bin.unreadable"); }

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
