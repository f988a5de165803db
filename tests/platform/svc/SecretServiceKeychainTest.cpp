// The keychain's key in a real Secret Service. It runs where a session bus with a Secret Service
// is handed in as CORVANA_TEST_SECRET_SERVICE_BUS: the ctest entry
// test_platform_svc.SecretService starts one (tests/platform/svc/with-secret-service), with a
// control to restart its daemon locked or unlocked and to stop it; elsewhere it is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "KeychainTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/svc/Keychain.h"
#include "platform/svc/SecretService.h"

namespace {

const base::Dictionary kServiceItem{{"email", "bo@example.com"}, {"password", "Kv-7-secret-pw"}};
const base::Dictionary kLaterItem{{"email", "cy@example.com"}, {"password", "Lw-8-secret-pw"}};

using keychaintest::fileBytes;
using keychaintest::ListeningToTheKeychain;

class SecretServiceKeychain : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bus = std::getenv("CORVANA_TEST_SECRET_SERVICE_BUS");
        if (!bus || !*bus) GTEST_SKIP() << "no Secret Service handed in";
        bus_ = bus;
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
        ASSERT_TRUE(svc::SecretService::isAvailable());
    }
    void TearDown() override {
        if (changed_) daemon("--restart unlocked");
    }
    void withService(bool on) {
        if (on)
            setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // --restart locked|unlocked, --stop, --continue, --quit
    void daemon(const std::string& how) {
        const char* control = std::getenv("CORVANA_TEST_SECRET_SERVICE_CONTROL");
        ASSERT_TRUE(control && *control);
        changed_ = true;
        ASSERT_EQ(std::system((std::string(control) + " " + how).c_str()), 0) << how;
    }
    // The application starts anew on the same home.
    static void relaunch() { svc::Keychain::resetForTesting(); }
    // Runs the main loop, its clock moving on a second at a time, until `done` holds; false
    // after 30 s of real time.
    static bool runUntil(const std::function<bool()>& done) {
        auto& loop = base::RunLoop::main();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            loop.advance(1);
            (void)loop.runUntil(done, 0.5);
        }
        return true;
    }
    static std::string account() {
        return base::files::lastPathComponent(
            base::files::deletingPathExtension(svc::Keychain::keyFilePath()));
    }

    std::string bus_;
    bool changed_ = false;
};

TEST_F(SecretServiceKeychain, TheKeyIsKeptInTheServiceAndNoKeyFileIsWritten) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kServiceItem, "user"));
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);

    std::string stored = fileBytes(svc::Keychain::path());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("Kv-7-secret-pw"), std::string::npos);
    EXPECT_EQ(stored.find("bo@example.com"), std::string::npos);
    // Nothing under the home holds the key either: the service has it, as 64 hex digits.
    auto key = svc::SecretService::lookup(account());
    ASSERT_EQ(key.outcome, svc::SecretService::Lookup::Outcome::Found);
    EXPECT_EQ(key.secret.size(), 64u);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base::files::home())) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(fileBytes(entry.path().string()).find(key.secret), std::string::npos);
    }
    EXPECT_EQ(svc::SecretService::lookup(account() + "-other").outcome,
              svc::SecretService::Lookup::Outcome::NotStored);
}

TEST_F(SecretServiceKeychain, WithoutTheServiceTheItemsStayClosedAndComeBackWithIt) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kServiceItem, "user"));

    // A copy of the home read where the service is not reachable reveals nothing.
    withService(false);
    relaunch();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), std::nullopt);
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));

    withService(true);
    relaunch();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);
    // A later write keeps the same key: the item written before still opens.
    ASSERT_TRUE(svc::Keychain::setDictionary({{"token", "t-1"}}, "session"));
    relaunch();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
}

// A keyring left locked after an automatic login holds the key: the keychain stays closed and
// untouched, no key is made, and what is saved meanwhile is kept in memory and written once the
// key can be had.
TEST_F(SecretServiceKeychain, ALockedKeyringLosesNothing) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kServiceItem, "user"));
    const std::string sealed = fileBytes(svc::Keychain::path());

    daemon("--restart locked");
    relaunch();
    EXPECT_EQ(svc::SecretService::lookup(account()).outcome,
              svc::SecretService::Lookup::Outcome::Failed);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), std::nullopt);
    EXPECT_FALSE(svc::Keychain::setDictionary(kLaterItem, "session"));
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kLaterItem) << "kept in memory";
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
    EXPECT_EQ(fileBytes(svc::Keychain::path()), sealed);

    // Unlocked at the next launch: the first sign-in is there.
    daemon("--restart unlocked");
    relaunch();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));

    // Unlocked while the application runs: a write a minute on asks again, and writes what was
    // kept over what the keychain held.
    daemon("--restart locked");
    relaunch();
    EXPECT_FALSE(svc::Keychain::setDictionary(kLaterItem, "session"));
    daemon("--restart unlocked");
    std::dynamic_pointer_cast<base::ManualClock>(base::Clock::current())->advanceBy(60);
    EXPECT_TRUE(svc::Keychain::setDictionary({{"token", "t-2"}}, "other"));
    relaunch();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kLaterItem);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("other"), (base::Dictionary{{"token", "t-2"}}));
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
}

// A keyring daemon that does not answer (stopped) costs one short wait, once: not a D-Bus
// time-out of 25 s per look-up. Its keychain is left as it is.
TEST_F(SecretServiceKeychain, AStoppedDaemonHoldsNobodyUp) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kServiceItem, "user"));
    const std::string sealed = fileBytes(svc::Keychain::path());

    daemon("--stop");
    relaunch();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), std::nullopt);
    EXPECT_FALSE(svc::Keychain::setDictionary(kLaterItem, "session"));
    EXPECT_FALSE(svc::Keychain::setDictionary(kLaterItem, "other"));
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kLaterItem);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), 10.0) << "well before one D-Bus time-out";
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
    EXPECT_EQ(fileBytes(svc::Keychain::path()), sealed);

    daemon("--continue");
    relaunch();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);
}

// A keyring that the bus starts at the first question (after a login; here one that takes 1.5 s
// to come up, as on a busy machine) is waited for, not taken for a failed one; a stopped daemon
// is given up at once.
TEST_F(SecretServiceKeychain, AKeyringTheBusStartsIsWaitedFor) {
    daemon("--quit");
    relaunch();
    EXPECT_EQ(svc::SecretService::lookup(account()).outcome,
              svc::SecretService::Lookup::Outcome::NotStored);

    daemon("--stop");
    ListeningToTheKeychain log;
    EXPECT_EQ(svc::SecretService::lookup(account()).outcome,
              svc::SecretService::Lookup::Outcome::Failed);
    EXPECT_TRUE(log.log->says("daemon is stopped")) << log.log->all();
    daemon("--continue");
}

// With no session bus at all (a console login) no keyring runs: the keychain its key sealed
// stays closed and untouched, what is saved is kept in memory, no key file is made and nothing
// is set aside; with the keyring back, the keychain opens again.
TEST_F(SecretServiceKeychain, WithNoSessionBusTheKeyringsKeychainWaitsForIt) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kServiceItem, "user"));
    const std::string sealed = fileBytes(svc::Keychain::path());

    withService(false);
    relaunch();
    {
        ListeningToTheKeychain log;
        EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), std::nullopt);
        EXPECT_FALSE(svc::Keychain::setDictionary(kLaterItem, "session"));
        EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kLaterItem) << "kept in memory";
        EXPECT_TRUE(log.log->says("no keyring is running")) << log.log->all();
        EXPECT_FALSE(log.log->says("starting empty")) << log.log->all();
    }
    EXPECT_EQ(fileBytes(svc::Keychain::path()), sealed);
    EXPECT_TRUE(keychaintest::setAsideCopies(svc::Keychain::path()).empty());
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));

    withService(true);
    relaunch();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);
    ASSERT_TRUE(svc::Keychain::setDictionary(kLaterItem, "session"));
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
}

// A home with no keychain yet has nothing to protect: while the keyring is locked or does not
// answer, its first save makes a key file, the log says so, and the keychain's header keeps to
// it once the keyring is back.
TEST_F(SecretServiceKeychain, AFirstSaveWithoutTheKeyringGoesToAKeyFile) {
    const struct {
        const char* name;
        const char* daemon;
        const char* again;
    } cases[] = {
        {"locked", "--restart locked", "--restart unlocked"},
        {"not answering", "--stop", "--continue"},
    };
    const std::string home = base::files::home();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fresh = home + "-" + c.name;
        setenv("CORVANA_HOME", fresh.c_str(), 1);
        daemon(c.daemon);
        relaunch();
        ListeningToTheKeychain log;
        EXPECT_TRUE(svc::Keychain::setDictionary(kServiceItem, "user"));
        EXPECT_TRUE(base::files::exists(svc::Keychain::keyFilePath()));
        EXPECT_TRUE(
            log.log->says("its new key is kept in the key file " + svc::Keychain::keyFilePath()))
            << log.log->all();

        daemon(c.again);
        relaunch();
        EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);
        EXPECT_EQ(svc::SecretService::lookup(account()).outcome,
                  svc::SecretService::Lookup::Outcome::NotStored);
        (void)base::files::removeAll(fresh);
    }
    setenv("CORVANA_HOME", home.c_str(), 1);
}

// Signed in as one account, the keyring locked, signed in as another, the keyring unlocked while
// the application runs, and no save after: what was saved meanwhile is written as soon as the
// key is had, so the next launch finds the second account, with nothing of the first.
TEST_F(SecretServiceKeychain, ASaveWhileLockedIsWrittenOnceTheKeyringIsUnlocked) {
    const base::Dictionary first{{"deviceId", "d-1"},
                                 {"email", "ann@example.com"},
                                 {"password", "An-1-secret-pw"},
                                 {"fbUserId", "fb-ann"}};
    const base::Dictionary second{
        {"deviceId", "d-2"}, {"email", "bo@example.com"}, {"password", "Bo-2-secret-pw"}};
    const struct {
        const char* name;
        bool quitsAtOnce;  // else the main loop goes on
    } cases[] = {{"running on", false}, {"quit at once", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        daemon("--restart unlocked");
        relaunch();
        ASSERT_TRUE(svc::Keychain::setDictionary(first, "user"));
        const std::string sealed = fileBytes(svc::Keychain::path());

        daemon("--restart locked");
        relaunch();
        EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), std::nullopt);
        EXPECT_FALSE(svc::Keychain::setDictionary(second, "user"));
        EXPECT_EQ(fileBytes(svc::Keychain::path()), sealed);

        daemon("--restart unlocked");
        if (c.quitsAtOnce) {
            svc::Keychain::writeKept();
            EXPECT_NE(fileBytes(svc::Keychain::path()), sealed) << "written at the quit";
        } else {
            EXPECT_TRUE(runUntil([&] { return fileBytes(svc::Keychain::path()) != sealed; }))
                << "written with no further save";
        }
        relaunch();
        EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), second);
        EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
    }
}

// Saves made while the keyring is locked replace their items as saves to an open keychain do,
// whatever their order: no field of what the keychain held survives, the last save wins, a
// removal stays one, and the other items stay as they were.
TEST_F(SecretServiceKeychain, SavesWhileLockedReplaceTheirItemsWhateverTheirOrder) {
    const base::Dictionary ann{{"deviceId", "d-1"},
                               {"email", "ann@example.com"},
                               {"password", "An-1-secret-pw"},
                               {"fbUserId", "fb-ann"}};
    const base::Dictionary bo{
        {"deviceId", "d-2"}, {"email", "bo@example.com"}, {"password", "Bo-2-secret-pw"}};
    const base::Dictionary device{{"deviceId", "d-3"}};
    using Save = std::optional<base::Dictionary>;  // none: a removal
    const struct {
        const char* name;
        std::vector<Save> saves;
    } cases[] = {
        {"another account", {bo}},
        {"another account, then a device id", {bo, device}},
        {"a device id, then another account", {device, bo}},
        {"a removal", {std::nullopt}},
        {"a removal, then another account", {std::nullopt, bo}},
        {"another account, then a removal", {bo, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        daemon("--restart unlocked");
        relaunch();
        ASSERT_TRUE(svc::Keychain::setDictionary(ann, "user"));
        ASSERT_TRUE(svc::Keychain::setDictionary(kLaterItem, "other"));
        const std::string sealed = fileBytes(svc::Keychain::path());

        daemon("--restart locked");
        relaunch();
        EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), std::nullopt);
        for (const auto& save : c.saves)
            EXPECT_FALSE(save ? svc::Keychain::setDictionary(*save, "user")
                              : svc::Keychain::removeKey("user"));
        EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), c.saves.back()) << "kept in memory";

        daemon("--restart unlocked");
        ASSERT_TRUE(runUntil([&] { return fileBytes(svc::Keychain::path()) != sealed; }));
        relaunch();
        EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), c.saves.back());
        EXPECT_EQ(svc::Keychain::dictionaryForKey("other"), kLaterItem);
    }
}

// A keyring that owns the service's name and never answers (hung; one that began a moment ago,
// so its look-up is given the whole start bound) holds the main loop about a second at most at
// a read or a save, where the look-up on the worker thread takes 6.8 s. The keychain stays closed
// and untouched, what is saved is kept, and it is written once a keyring answers. A first save
// of a home with no keychain waits for its answer as well, then takes a key file.
TEST_F(SecretServiceKeychain, AServiceThatNeverAnswersHoldsTheMainLoopASecondAtMost) {
    const char* silent = std::getenv("CORVANA_TEST_SILENT_SECRET_SERVICE");
    ASSERT_TRUE(silent && *silent);
    ASSERT_TRUE(svc::Keychain::setDictionary(kServiceItem, "user"));
    const std::string sealed = fileBytes(svc::Keychain::path());

    daemon(std::string("--silent ") + silent);
    relaunch();
    double longest = 0;
    auto timed = [&](const std::function<void()>& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        longest = std::max(longest, took.count());
    };
    timed([] { EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), std::nullopt); });
    timed([] { EXPECT_FALSE(svc::Keychain::setDictionary(kLaterItem, "session")); });
    timed([] { EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kLaterItem); });
    EXPECT_LT(longest, 3.0) << "not the look-up's 6.8 s";
    EXPECT_EQ(fileBytes(svc::Keychain::path()), sealed);
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));

    daemon("--restart unlocked");
    EXPECT_TRUE(runUntil([&] { return fileBytes(svc::Keychain::path()) != sealed; }));
    relaunch();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kLaterItem);

    const std::string home = base::files::home();
    const std::string fresh = home + "-first-save";
    setenv("CORVANA_HOME", fresh.c_str(), 1);
    daemon(std::string("--silent ") + silent);
    relaunch();
    longest = 0;
    timed([] { EXPECT_FALSE(svc::Keychain::setDictionary(kLaterItem, "session")); });
    EXPECT_LT(longest, 3.0) << "not the look-up's 6.8 s";
    EXPECT_TRUE(runUntil([] { return base::files::exists(svc::Keychain::path()); }));
    EXPECT_TRUE(base::files::exists(svc::Keychain::keyFilePath()));
    relaunch();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kLaterItem);
    (void)base::files::removeAll(fresh);
    setenv("CORVANA_HOME", home.c_str(), 1);
}

}  // namespace

// At a quit the question in flight to a keyring that is starting is given up at once, not waited
// for to its 6 s bound, and said nothing of; so is one asked after.
TEST_F(SecretServiceKeychain, AQuitGivesUpTheQuestionInFlight) {
    const char* silent = std::getenv("CORVANA_TEST_SILENT_SECRET_SERVICE");
    ASSERT_TRUE(silent && *silent);
    daemon(std::string("--silent ") + silent);
    ListeningToTheKeychain listening;
    svc::SecretService::Lookup first, later;
    std::thread asking([&] {
        first = svc::SecretService::lookup(account());
        later = svc::SecretService::lookup(account());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // most often in flight by then
    svc::SecretService::giveUp();
    asking.join();
    svc::SecretService::resumeForTesting();
    EXPECT_EQ(first.outcome, svc::SecretService::Lookup::Outcome::Failed);
    EXPECT_EQ(later.outcome, svc::SecretService::Lookup::Outcome::Failed);
    EXPECT_FALSE(listening.log->says("did not answer")) << listening.log->all();
}
