// The keychain's key in a real Secret Service. It runs where a session bus with a Secret Service
// is handed in as CORVANA_TEST_SECRET_SERVICE_BUS: the ctest entry
// test_platform_svc.SecretService starts one (tests/platform/svc/with-secret-service); elsewhere it
// is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/Files.h"
#include "platform/svc/Keychain.h"
#include "platform/svc/SecretService.h"

namespace {

const base::Dictionary kServiceItem{{"email", "bo@example.com"}, {"password", "Kv-7-secret-pw"}};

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
    void withService(bool on) {
        if (on)
            setenv("DBUS_SESSION_BUS_ADDRESS", bus_.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    std::string bus_;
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
    auto account = base::files::lastPathComponent(
        base::files::deletingPathExtension(svc::Keychain::keyFilePath()));
    auto key = svc::SecretService::lookup(account);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->size(), 64u);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base::files::home())) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(storedBytes(entry.path().string()).find(*key), std::string::npos);
    }
}

TEST_F(SecretServiceKeychain, WithoutTheServiceTheItemsStayClosedAndComeBackWithIt) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kServiceItem, "user"));

    // A copy of the home read where the service is not reachable reveals nothing.
    withService(false);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), std::nullopt);
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));

    withService(true);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);
    // A later write keeps the same key: the item written before still opens.
    ASSERT_TRUE(svc::Keychain::setDictionary({{"token", "t-1"}}, "session"));
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kServiceItem);
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
}

}  // namespace
