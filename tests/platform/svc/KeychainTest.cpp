#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Plist.h"
#include "platform/svc/Keychain.h"

namespace {

const base::Dictionary kItem{{"email", "ann@example.com"}, {"password", "Zq-4-secret-pw"}};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

}  // namespace

TEST(Keychain, ItemsAreEncryptedAtRestWithTheKeyOutsideTheHome) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);

    auto stored = fileBytes(svc::Keychain::path());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("Zq-4-secret-pw"), std::string::npos);
    EXPECT_EQ(stored.find("ann@example.com"), std::string::npos);
    EXPECT_EQ(modeOf(svc::Keychain::path()), 0600u);
    EXPECT_EQ(modeOf(svc::Keychain::keyFilePath()), 0600u);
    EXPECT_NE(svc::Keychain::keyFilePath().rfind(base::files::home() + "/", 0), 0u)
        << "the key lies outside the home";

    ASSERT_TRUE(svc::Keychain::removeKey("user"));
    EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));
}

TEST(Keychain, ACopiedHomeRevealsNothingAndADamagedFileCountsAsEmpty) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    std::string copy = base::files::home() + "-copy";
    ASSERT_TRUE(base::files::copyTree(base::files::home(), copy).ok());
    std::string original = base::files::home();
    ::setenv("CORVANA_HOME", copy.c_str(), 1);
    EXPECT_FALSE(svc::Keychain::dictionaryForKey("user")) << "no key for the copy";
    ::setenv("CORVANA_HOME", original.c_str(), 1);
    EXPECT_TRUE(svc::Keychain::dictionaryForKey("user"));
    (void)base::files::removeAll(copy);

    // A flipped byte fails the tag: nothing is read, and the next write starts afresh.
    auto bytes = fileBytes(svc::Keychain::path());
    bytes[bytes.size() / 2] ^= 1;
    ASSERT_TRUE(base::writeFileAtomically(svc::Keychain::path(), bytes).ok());
    EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "other"));
    EXPECT_EQ(svc::Keychain::dictionaryForKey("other"), kItem);
}

TEST(Keychain, APlainStoreIsTakenInAndDeleted) {
    ASSERT_TRUE(svc::Keychain::setDictionary(base::Dictionary{{"kept", 1}}, "user"));
    std::string plain = base::files::join(base::files::libraryPath(), "plain.plist");
    auto bytes = base::toBinaryPlist(base::Value(base::Dictionary{
        {"user", base::Dictionary{{"kept", 0}}}, {"session", base::Value(kItem)}}));
    ASSERT_TRUE(bytes.ok());
    ASSERT_TRUE(base::writeFileAtomically(plain, *bytes, 0600).ok());

    svc::Keychain::adoptPlainStore(plain);
    EXPECT_FALSE(base::files::exists(plain));
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kItem);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), (base::Dictionary{{"kept", 1}}))
        << "the keychain's own item wins";
    EXPECT_EQ(fileBytes(svc::Keychain::path()).find("Zq-4-secret-pw"), std::string::npos);
}
