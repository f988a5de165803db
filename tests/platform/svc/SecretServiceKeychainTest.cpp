// The keychain's key in a real Secret Service. It runs where a session bus with a Secret Service
// is handed in as CORVANA_TEST_SECRET_SERVICE_BUS: the ctest entry
// test_platform_svc.SecretService starts one (tests/platform/svc/with-secret-service), with a
// control to restart its daemon locked or unlocked and to stop it; elsewhere it is skipped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/svc/Keychain.h"
#include "platform/svc/SecretService.h"

namespace {

const base::Dictionary kServiceItem{{"email", "bo@example.com"}, {"password", "Kv-7-secret-pw"}};
const base::Dictionary kLaterItem{{"email", "cy@example.com"}, {"password", "Lw-8-secret-pw"}};

// The keychain's log lines while it lives.
class ServiceKeychainLines : public base::log::Sink {
  public:
    void write(const base::log::Record& record) override {
        if (record.message.rfind("keychain:", 0) == 0) all += record.message + "\n";
    }
    bool has(std::string_view part) const { return all.find(part) != std::string::npos; }
    std::string all;
};

struct ServiceKeychainLog {
    ServiceKeychainLog() { base::log::addSink(lines); }
    ~ServiceKeychainLog() { base::log::removeSink(lines); }
    std::shared_ptr<ServiceKeychainLines> lines = std::make_shared<ServiceKeychainLines>();
};

std::string storedBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

    std::string stored = storedBytes(svc::Keychain::path());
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
        EXPECT_EQ(storedBytes(entry.path().string()).find(key.secret), std::string::npos);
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
    const std::string sealed = storedBytes(svc::Keychain::path());

    daemon("--restart locked");
    relaunch();
    EXPECT_EQ(svc::SecretService::lookup(account()).outcome,
              svc::SecretService::Lookup::Outcome::Failed);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), std::nullopt);
    EXPECT_FALSE(svc::Keychain::setDictionary(kLaterItem, "session"));
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kLaterItem) << "kept in memory";
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
    EXPECT_EQ(storedBytes(svc::Keychain::path()), sealed);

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
    const std::string sealed = storedBytes(svc::Keychain::path());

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
    EXPECT_EQ(storedBytes(svc::Keychain::path()), sealed);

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
    ServiceKeychainLog log;
    EXPECT_EQ(svc::SecretService::lookup(account()).outcome,
              svc::SecretService::Lookup::Outcome::Failed);
    EXPECT_TRUE(log.lines->has("daemon is stopped")) << log.lines->all;
    daemon("--continue");
}

// With no session bus at all (a console login) no keyring runs: the keychain its key sealed
// stays closed and untouched, what is saved is kept in memory, no key file is made and nothing
// is set aside; with the keyring back, the keychain opens again.
TEST_F(SecretServiceKeychain, WithNoSessionBusTheKeyringsKeychainWaitsForIt) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kServiceItem, "user"));
    const std::string sealed = storedBytes(svc::Keychain::path());

    withService(false);
    relaunch();
    {
        ServiceKeychainLog log;
        EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), std::nullopt);
        EXPECT_FALSE(svc::Keychain::setDictionary(kLaterItem, "session"));
        EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kLaterItem) << "kept in memory";
        EXPECT_TRUE(log.lines->has("no keyring is running")) << log.lines->all;
        EXPECT_FALSE(log.lines->has("starting empty")) << log.lines->all;
    }
    EXPECT_EQ(storedBytes(svc::Keychain::path()), sealed);
    EXPECT_FALSE(base::files::exists(svc::Keychain::path() + ".unreadable"));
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
        ServiceKeychainLog log;
        EXPECT_TRUE(svc::Keychain::setDictionary(kServiceItem, "user"));
        EXPECT_TRUE(base::files::exists(svc::Keychain::keyFilePath()));
        EXPECT_TRUE(
            log.lines->has("its new key is kept in the key file " + svc::Keychain::keyFilePath()))
            << log.lines->all;

        daemon(c.again);
        relaunch();
        EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);
        EXPECT_EQ(svc::SecretService::lookup(account()).outcome,
                  svc::SecretService::Lookup::Outcome::NotStored);
        (void)base::files::removeAll(fresh);
    }
    setenv("CORVANA_HOME", home.c_str(), 1);
}

// A keyring unlocked while the application runs: the stored items are read first, and what was
// saved meanwhile goes over them as a later save would have: a save made without sight of the
// stored value keeps the fields it does not set (a fresh device id keeps the kept sign-in), one
// that drops a field drops it, a write over an item replaces it, and a removal stays one.
TEST_F(SecretServiceKeychain, AKeyringUnlockedWhileRunningMergesWhatWasSaved) {
    const base::Dictionary session{
        {"deviceId", "d-1"}, {"email", "bo@example.com"}, {"password", "Kv-7-secret-pw"}};
    ASSERT_TRUE(svc::Keychain::setDictionary(session, "session"));
    ASSERT_TRUE(svc::Keychain::setDictionary(session, "signedOut"));
    ASSERT_TRUE(svc::Keychain::setDictionary(kServiceItem, "user"));
    ASSERT_TRUE(svc::Keychain::setDictionary({{"token", "t-1"}}, "gone"));

    daemon("--restart locked");
    relaunch();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), std::nullopt);
    EXPECT_FALSE(svc::Keychain::setDictionary({{"deviceId", "d-2"}}, "session"));
    EXPECT_FALSE(svc::Keychain::setDictionary(
        {{"deviceId", "d-2"}, {"email", "bo@example.com"}, {"password", "new-pw"}}, "signedOut"));
    EXPECT_FALSE(svc::Keychain::setDictionary({{"deviceId", "d-2"}, {"email", "bo@example.com"}},
                                              "signedOut"));
    EXPECT_FALSE(svc::Keychain::setDictionary(kLaterItem, "user"));
    EXPECT_FALSE(svc::Keychain::removeKey("gone")) << "not removed yet";
    EXPECT_EQ(svc::Keychain::dictionaryForKey("gone"), std::nullopt);

    daemon("--restart unlocked");
    std::dynamic_pointer_cast<base::ManualClock>(base::Clock::current())->advanceBy(60);
    const base::Dictionary merged{
        {"deviceId", "d-2"}, {"email", "bo@example.com"}, {"password", "Kv-7-secret-pw"}};
    const base::Dictionary signedOut{{"deviceId", "d-2"}, {"email", "bo@example.com"}};
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), merged);
    relaunch();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), merged);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("signedOut"), signedOut);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kLaterItem);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("gone"), std::nullopt);
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
}

}  // namespace
