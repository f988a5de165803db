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
#include "platform/svc/Keychain.h"
#include "platform/svc/SecretService.h"

namespace {

const base::Dictionary kServiceItem{{"email", "bo@example.com"}, {"password", "Kv-7-secret-pw"}};
const base::Dictionary kLaterItem{{"email", "cy@example.com"}, {"password", "Lw-8-secret-pw"}};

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
    // --restart locked|unlocked, --stop, --continue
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

}  // namespace
