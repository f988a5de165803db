#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "KeychainTestSupport.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Digest.h"
#include "platform/base/Files.h"
#include "platform/base/LibCrypto.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Plist.h"
#include "platform/base/RunLoop.h"
#include "platform/svc/Keychain.h"
#include "support/FewDescriptors.h"
#include "support/SmallDisk.h"
#include "support/WithoutReadOverride.h"

namespace {

const base::Dictionary kItem{{"email", "ann@example.com"}, {"password", "Zq-4-secret-pw"}};

using keychaintest::fileBytes;
using keychaintest::ListeningToTheKeychain;
using keychaintest::modeOf;
using keychaintest::removeSetAsideCopies;
using keychaintest::setAsideCopies;

// The one copy set aside beside the keychain; empty when there is none or more than one.
std::string theCopyAside() {
    auto copies = setAsideCopies(svc::Keychain::path());
    return copies.size() == 1 ? copies.front() : std::string();
}

// A keychain file as a build writes it: `header` (authenticated), a nonce, the items sealed with
// AES-256-GCM under `hexKey`, the tag.
std::string sealedKeychain(const std::string& header, const std::string& hexKey,
                           const base::Dictionary& items) {
    std::array<unsigned char, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(std::stoi(hexKey.substr(2 * i, 2), nullptr, 16));
    auto plain = base::toBinaryPlist(base::Value(items));
    std::array<unsigned char, 12> nonce{};
    if (!plain.ok() || !base::randomBytes(nonce)) return {};
    const auto& c = base::libcrypto();
    EVP_CIPHER_CTX* ctx = c.EVP_CIPHER_CTX_new();
    std::string out = header + std::string(nonce.begin(), nonce.end());
    std::string body(plain->size() + 16, '\0');
    std::array<unsigned char, 16> tag{};
    int n = 0, last = 0;
    c.EVP_CipherInit_ex(ctx, c.EVP_aes_256_gcm(), nullptr, key.data(), nonce.data(), 1);
    c.EVP_CipherUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(header.data()),
                       int(header.size()));
    c.EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(body.data()), &n, plain->data(),
                       int(plain->size()));
    c.EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(body.data()) + n, &last);
    c.EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(tag.size()), tag.data());
    c.EVP_CIPHER_CTX_free(ctx);
    body.resize(std::size_t(n + last));
    return out + body + std::string(tag.begin(), tag.end());
}

const std::string kSomeKey(64, '7');

using testsupport::WithoutReadOverride;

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

// What this build seals is standard AES-256-GCM (header authenticated, then nonce, ciphertext,
// tag): OpenSSL opens it, as this build opens what OpenSSL sealed (sealedKeychain).
TEST(Keychain, WhatItSealsOpensWithOpenSsl) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    const std::string file = fileBytes(svc::Keychain::path());
    const std::string hexKey = fileBytes(svc::Keychain::keyFilePath());
    ASSERT_GE(hexKey.size(), 64u);
    ASSERT_GT(file.size(), 5u + 12 + 16);
    std::array<unsigned char, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(std::stoi(hexKey.substr(2 * i, 2), nullptr, 16));
    const std::string header = file.substr(0, 5), nonce = file.substr(5, 12);
    std::string body = file.substr(17, file.size() - 17 - 16), tag = file.substr(file.size() - 16);
    const auto& c = base::libcrypto();
    EVP_CIPHER_CTX* ctx = c.EVP_CIPHER_CTX_new();
    auto bytes = [](std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); };
    std::string header_ = header, nonce_ = nonce, plain(body.size(), '\0');
    int n = 0, last = 0;
    const bool opened =
        c.EVP_CipherInit_ex(ctx, c.EVP_aes_256_gcm(), nullptr, key.data(), bytes(nonce_), 0) == 1 &&
        c.EVP_CipherUpdate(ctx, nullptr, &n, bytes(header_), int(header_.size())) == 1 &&
        c.EVP_CipherUpdate(ctx, bytes(plain), &n, bytes(body), int(body.size())) == 1 &&
        c.EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, bytes(tag)) == 1 &&
        c.EVP_CipherFinal_ex(ctx, bytes(plain) + n, &last) == 1;
    c.EVP_CIPHER_CTX_free(ctx);
    ASSERT_TRUE(opened);
    auto items = base::parsePlist(base::Data(plain.begin(), plain.end()));
    ASSERT_TRUE(items.ok() && items->isDictionary());
    EXPECT_EQ(items->getDictionary()->at("user"), base::Value(kItem));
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

// A keychain no key opens (a flipped byte, cut short, sealed with another key) is replaced at
// the next write, and kept beside it first: a key put back later still opens it.
TEST(Keychain, AnUnreadableKeychainIsKeptAsideWhenReplaced) {
    const struct {
        const char* name;
        void (*spoil)(std::string& bytes);
    } cases[] = {
        {"flipped byte", [](std::string& bytes) { bytes[bytes.size() / 2] ^= 1; }},
        {"cut short", [](std::string& bytes) { bytes.resize(bytes.size() - 20); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeSetAsideCopies(svc::Keychain::path());
        svc::Keychain::resetForTesting();
        ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
        auto bytes = fileBytes(svc::Keychain::path());
        c.spoil(bytes);
        ASSERT_TRUE(base::writeFileAtomically(svc::Keychain::path(), bytes, 0600).ok());
        svc::Keychain::resetForTesting();

        EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));
        ASSERT_TRUE(svc::Keychain::setDictionary(base::Dictionary{{"n", 1}}, "other"));
        const std::string aside = theCopyAside();
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(fileBytes(aside), bytes);
        EXPECT_EQ(modeOf(aside), 0600u);
        EXPECT_EQ(svc::Keychain::dictionaryForKey("other"), (base::Dictionary{{"n", 1}}));
        // A readable keychain is replaced as it is: the copy aside stays the unreadable one.
        ASSERT_TRUE(svc::Keychain::setDictionary(base::Dictionary{{"n", 2}}, "other"));
        EXPECT_EQ(fileBytes(aside), bytes);
        EXPECT_EQ(theCopyAside(), aside);
    }

    // A second unreadable keychain is kept beside the first, not over it.
    auto bytes = fileBytes(svc::Keychain::path());
    bytes[bytes.size() / 2] ^= 1;
    ASSERT_TRUE(base::writeFileAtomically(svc::Keychain::path(), bytes, 0600).ok());
    svc::Keychain::resetForTesting();
    ASSERT_TRUE(svc::Keychain::setDictionary(base::Dictionary{{"n", 3}}, "other"));
    EXPECT_EQ(setAsideCopies(svc::Keychain::path()).size(), 2u);

    // Its key gone (a home copied elsewhere): the key put back opens the copy aside.
    removeSetAsideCopies(svc::Keychain::path());
    svc::Keychain::resetForTesting();
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    const std::string key = fileBytes(svc::Keychain::keyFilePath());
    ASSERT_TRUE(base::files::remove(svc::Keychain::keyFilePath()).ok());
    svc::Keychain::resetForTesting();
    ASSERT_TRUE(svc::Keychain::setDictionary(base::Dictionary{{"n", 3}}, "other"));
    EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));

    ASSERT_TRUE(base::writeFileAtomically(svc::Keychain::keyFilePath(), key, 0600).ok());
    ASSERT_TRUE(base::files::remove(svc::Keychain::path()).ok());
    ASSERT_FALSE(theCopyAside().empty());
    ASSERT_TRUE(base::files::moveItem(theCopyAside(), svc::Keychain::path()).ok());
    svc::Keychain::resetForTesting();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
}

// A key file touched by hand: white space around the key is no damage; a key file that holds
// no key is said once, with the way out, and the keychain it may have sealed is left as it is.
TEST(Keychain, AKeyFileWithWhiteSpaceOpensAndADamagedOneIsSaidOnce) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    ListeningToTheKeychain listening;
    const std::string key = fileBytes(svc::Keychain::keyFilePath());
    ASSERT_TRUE(
        base::writeFileAtomically(svc::Keychain::keyFilePath(), " " + key + "\n", 0600).ok());
    svc::Keychain::resetForTesting();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "session"));
    svc::Keychain::resetForTesting();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kItem);
    EXPECT_EQ(listening.log->all(), "");

    ASSERT_TRUE(base::writeFileAtomically(svc::Keychain::keyFilePath(), key.substr(1), 0600).ok());
    const std::string sealed = fileBytes(svc::Keychain::path());
    svc::Keychain::resetForTesting();
    EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));
    EXPECT_FALSE(svc::Keychain::setDictionary(kItem, "session"));
    EXPECT_FALSE(svc::Keychain::setDictionary(kItem, "other"));
    EXPECT_EQ(svc::Keychain::dictionaryForKey("other"), kItem) << "kept while the process lives";
    EXPECT_EQ(fileBytes(svc::Keychain::path()), sealed);
    EXPECT_EQ(fileBytes(svc::Keychain::keyFilePath()), key.substr(1));
    EXPECT_EQ(listening.log->count("holds no usable key"), 1u) << listening.log->all();
    EXPECT_EQ(listening.log->count("move the key file away"), 1u) << listening.log->all();
    EXPECT_EQ(listening.log->count("cannot write it"), 1u) << listening.log->all();
    EXPECT_EQ(listening.log->all().find(key.substr(1, 16)), std::string::npos);
}

// A key file or key folder that others may read is closed to them before it is used, and it is
// said.
TEST(Keychain, AKeyFileOpenToOthersIsClosedAndSaid) {
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    ASSERT_EQ(::chmod(svc::Keychain::keyFilePath().c_str(), 0644), 0);
    ASSERT_EQ(::chmod(svc::Keychain::keyFolder().c_str(), 0755), 0);
    svc::Keychain::resetForTesting();
    ListeningToTheKeychain listening;
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
    EXPECT_EQ(modeOf(svc::Keychain::keyFilePath()), 0600u);
    EXPECT_EQ(modeOf(svc::Keychain::keyFolder()), 0700u);
    EXPECT_EQ(listening.log->count("was open to other users"), 2u) << listening.log->all();

    // A key folder left open, where a new key file goes.
    ASSERT_TRUE(base::files::remove(svc::Keychain::keyFilePath()).ok());
    ASSERT_TRUE(base::files::remove(svc::Keychain::path()).ok());
    ASSERT_EQ(::chmod(svc::Keychain::keyFolder().c_str(), 0750), 0);
    svc::Keychain::resetForTesting();
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    EXPECT_EQ(modeOf(svc::Keychain::keyFolder()), 0700u);
    EXPECT_EQ(listening.log->count("was open to other users"), 3u) << listening.log->all();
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

// A session bus is announced but nobody listens there: no Secret Service, so the key goes to
// the key file at once (that is no failure of a service that may hold the key).
TEST(Keychain, AnAnnouncedBusWithNobodyThereMeansTheKeyFile) {
    const std::string nowhere = "unix:path=" + base::files::home() + "-no-bus";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1);
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    EXPECT_TRUE(base::files::exists(svc::Keychain::keyFilePath()));
    svc::Keychain::resetForTesting();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// With no session bus at all (a console login, a remote shell) no keyring runs. A keychain the
// keyring's key sealed stays closed and untouched, what is saved meanwhile is kept in memory,
// and no key file is made; only a home with no keychain yet takes a key file, and the log says
// where its key went.
TEST(Keychain, WithNoSessionBusOnlyAHomeWithoutAKeychainTakesAKeyFile) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string sealed = sealedKeychain("CVK2s", kSomeKey, {{"user", base::Value(kItem)}});
    ASSERT_TRUE(base::files::createDirectories(
                    base::files::deletingLastPathComponent(svc::Keychain::path()))
                    .ok());
    ASSERT_TRUE(base::writeFileAtomically(svc::Keychain::path(), sealed, 0600).ok());
    {
        ListeningToTheKeychain listening;
        EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));
        EXPECT_FALSE(svc::Keychain::setDictionary(kItem, "session"));
        EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kItem) << "kept in memory";
        EXPECT_FALSE(svc::Keychain::setDictionary(kItem, "other"));
        EXPECT_EQ(fileBytes(svc::Keychain::path()), sealed);
        EXPECT_TRUE(setAsideCopies(svc::Keychain::path()).empty());
        EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
        EXPECT_EQ(listening.log->count("no keyring is running"), 1u) << listening.log->all();
        EXPECT_EQ(listening.log->count("starting empty"), 0u) << listening.log->all();
    }

    ASSERT_TRUE(base::files::remove(svc::Keychain::path()).ok());
    svc::Keychain::resetForTesting();
    ListeningToTheKeychain listening;
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    EXPECT_EQ(listening.log->count("its new key is kept in the key file " +
                                   svc::Keychain::keyFilePath() + " (no keyring is running"),
              1u)
        << listening.log->all();
    EXPECT_EQ(fileBytes(svc::Keychain::path()).substr(0, 5), "CVK2f") << "sealed by a key file";
    svc::Keychain::resetForTesting();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
}

// A keychain of an earlier build says nothing of its key: it opens with the key file's key, and
// the next write records the key file. Without a key file its key was the keyring's: with no
// keyring running it stays closed.
TEST(Keychain, AKeychainOfAnEarlierBuildStillOpens) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    const std::string key = fileBytes(svc::Keychain::keyFilePath());
    const std::string old = sealedKeychain("CVK1", key, {{"user", base::Value(kItem)}});
    ASSERT_TRUE(base::writeFileAtomically(svc::Keychain::path(), old, 0600).ok());
    svc::Keychain::resetForTesting();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "session"));
    EXPECT_EQ(fileBytes(svc::Keychain::path()).substr(0, 5), "CVK2f");
    svc::Keychain::resetForTesting();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);

    const std::string ofTheKeyring =
        sealedKeychain("CVK1", kSomeKey, {{"user", base::Value(kItem)}});
    ASSERT_TRUE(base::writeFileAtomically(svc::Keychain::path(), ofTheKeyring, 0600).ok());
    ASSERT_TRUE(base::files::remove(svc::Keychain::keyFilePath()).ok());
    svc::Keychain::resetForTesting();
    EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));
    EXPECT_FALSE(svc::Keychain::setDictionary(kItem, "session"));
    EXPECT_EQ(fileBytes(svc::Keychain::path()), ofTheKeyring);
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));
}

// A keychain.bin that cannot be read (a folder, a file its mode keeps closed) is kept aside when
// a save replaces it, and said; the saves go on.
TEST(Keychain, AKeychainThatCannotBeReadIsKeptAside) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const struct {
        const char* name;
        void (*make)(const std::string& path);
    } cases[] = {
        {"a folder",
         [](const std::string& path) {
             ASSERT_TRUE(base::files::createDirectories(base::files::join(path, "inside")).ok());
         }},
        {"closed by its mode",
         [](const std::string& path) {
             ASSERT_TRUE(base::writeFileAtomically(path, std::string("sealed items"), 0600).ok());
             ASSERT_EQ(::chmod(path.c_str(), 0), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)base::files::removeAll(base::files::deletingLastPathComponent(svc::Keychain::path()));
        ASSERT_TRUE(base::files::createDirectories(
                        base::files::deletingLastPathComponent(svc::Keychain::path()))
                        .ok());
        c.make(svc::Keychain::path());
        svc::Keychain::resetForTesting();
        ListeningToTheKeychain listening;
        WithoutReadOverride asTheOwner;

        EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));
        EXPECT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
        EXPECT_TRUE(svc::Keychain::setDictionary(kItem, "session"));
        EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
        EXPECT_FALSE(theCopyAside().empty());
        EXPECT_EQ(listening.log->count("cannot be read"), 1u) << listening.log->all();
        svc::Keychain::resetForTesting();
        EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kItem);
    }
}

// A change that changes nothing writes nothing and makes no key: a removal from a home with no
// keychain, or from one that no key opens (left as it is, not set aside), a save of what is
// there already, a removal of what is not.
TEST(Keychain, AChangeThatChangesNothingWritesNothing) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string path = svc::Keychain::path();
    EXPECT_TRUE(svc::Keychain::removeKey("user"));
    EXPECT_FALSE(base::files::exists(path));
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));

    const std::string unopenable =
        sealedKeychain("CVK2f", kSomeKey, {{"user", base::Value(kItem)}});
    ASSERT_TRUE(base::files::createDirectories(base::files::deletingLastPathComponent(path)).ok());
    ASSERT_TRUE(base::writeFileAtomically(path, unopenable, 0600).ok());
    svc::Keychain::resetForTesting();
    EXPECT_TRUE(svc::Keychain::removeKey("user"));
    EXPECT_EQ(fileBytes(path), unopenable);
    EXPECT_TRUE(setAsideCopies(path).empty());
    EXPECT_FALSE(base::files::exists(svc::Keychain::keyFilePath()));

    ASSERT_TRUE(base::files::remove(path).ok());
    svc::Keychain::resetForTesting();
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    const std::string sealed = fileBytes(path);
    EXPECT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    EXPECT_TRUE(svc::Keychain::removeKey("other"));
    EXPECT_EQ(fileBytes(path), sealed) << "not written again";
}

// One home however its path is written: the key is looked for under one name for every spelling
// (through a link, with "." and ".."), and a key kept under the name an earlier build made from
// the spelling is still found, and kept under the home's own name as well.
TEST(Keychain, OneHomeByAnySpellingHasOneKey) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string usual = base::files::home();
    const std::string link = usual + "-link";
    ASSERT_EQ(::symlink(usual.c_str(), link.c_str()), 0);
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    const std::string keyFile = svc::Keychain::keyFilePath();

    const std::string base = base::files::lastPathComponent(usual);
    for (const std::string& spelling :
         {usual + "/./", link, link + "/", usual + "/Documents/..", usual + "/../" + base}) {
        SCOPED_TRACE(spelling);
        ::setenv("CORVANA_HOME", spelling.c_str(), 1);
        svc::Keychain::resetForTesting();
        EXPECT_EQ(base::files::home(), usual);
        EXPECT_EQ(svc::Keychain::keyFilePath(), keyFile);
        EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
    }

    // Kept by an earlier build under the name of the link's spelling.
    auto digest = base::sha256(link);
    std::string olderName;
    for (std::size_t i = 0; i < 8; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", unsigned(digest[i]));
        olderName += hex;
    }
    const std::string olderKeyFile =
        base::files::join(svc::Keychain::keyFolder(), olderName + ".key");
    ASSERT_TRUE(base::files::moveItem(keyFile, olderKeyFile).ok());
    ::setenv("CORVANA_HOME", link.c_str(), 1);
    svc::Keychain::resetForTesting();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
    EXPECT_EQ(fileBytes(keyFile), fileBytes(olderKeyFile));
    ::setenv("CORVANA_HOME", usual.c_str(), 1);
    svc::Keychain::resetForTesting();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
    (void)::unlink(link.c_str());
}

// Only what stands at keychain.bin makes it unreadable. A read that fails for a moment (out of
// descriptors) or another user's file leaves it closed: nothing is set aside or written over it,
// what is saved waits in memory, and a sign-out's removal of copies set aside leaves theirs.
TEST(Keychain, AKeychainNotReadForAMomentOrAnotherUsersStaysClosedAndUntouched) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string path = svc::Keychain::path();
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    const std::string sealed = fileBytes(path);

    svc::Keychain::resetForTesting();
    {
        testsupport::FewDescriptors none;
        EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));
        EXPECT_FALSE(svc::Keychain::setDictionary(kItem, "session"));
    }
    EXPECT_EQ(fileBytes(path), sealed);
    EXPECT_TRUE(setAsideCopies(path).empty());
    // Read again, it opens, and what waited is written with what it held.
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kItem);
    svc::Keychain::resetForTesting();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kItem);

    if (::geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
    const std::string theirs = fileBytes(path);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const std::string theirCopy = path + ".unreadable-1";
    ASSERT_TRUE(base::writeFileAtomically(theirCopy, std::string("their copy"), 0600).ok());
    ASSERT_EQ(::chown(theirCopy.c_str(), 65534, 65534), 0);
    svc::Keychain::resetForTesting();
    EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));
    EXPECT_FALSE(svc::Keychain::setDictionary(kItem, "other"));
    svc::Keychain::removeSetAsideCopy();
    EXPECT_EQ(fileBytes(path), theirs);
    EXPECT_EQ(setAsideCopies(path), std::vector<std::string>{theirCopy});
    EXPECT_EQ(fileBytes(theirCopy), "their copy");
}

// A sign-out takes every copy set aside, the one an earlier build kept under the bare suffix too.
TEST(Keychain, EveryCopySetAsideIsRemoved) {
    const std::string path = svc::Keychain::path();
    ASSERT_TRUE(base::files::createDirectories(base::files::deletingLastPathComponent(path)).ok());
    for (const char* suffix : {".unreadable", ".unreadable-1700000000", ".unreadable-1700000000-2"})
        ASSERT_TRUE(base::writeFileAtomically(path + suffix, std::string("sealed"), 0600).ok());
    ASSERT_TRUE(
        base::writeFileAtomically(path + ".unreadableness", std::string("kept"), 0600).ok());
    svc::Keychain::removeSetAsideCopy();
    EXPECT_EQ(setAsideCopies(path), std::vector<std::string>{path + ".unreadableness"});
}

// A write that finds the disk full keeps what was saved in memory, says the true cause (not the
// key), tells the application once a turn, and is written on its own once there is room again.
TEST(Keychain, AWriteThatFindsNoRoomIsKeptAndWrittenOnceThereIsRoom) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string path = svc::Keychain::path();
    ASSERT_TRUE(svc::Keychain::setDictionary(kItem, "user"));
    const std::string sealed = fileBytes(path);
    testsupport::SmallDisk disk(base::files::deletingLastPathComponent(path), 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    ASSERT_TRUE(base::writeFileAtomically(path, sealed, 0600).ok());
    disk.leaveFree(0);

    int told = 0;
    auto told_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kStorageFullNotification, [&](const base::Notification&) { ++told; });
    ListeningToTheKeychain listening;
    EXPECT_FALSE(svc::Keychain::setDictionary(kItem, "session"));
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kItem) << "kept in memory";
    EXPECT_EQ(fileBytes(path), sealed);
    EXPECT_TRUE(listening.log->says("No space left on device")) << listening.log->all();
    EXPECT_FALSE(listening.log->says("key cannot be had")) << listening.log->all();
    base::RunLoop::main().advance(1);
    EXPECT_GE(told, 1);

    disk.makeRoom();
    base::RunLoop::main().advance(5);
    svc::Keychain::resetForTesting();
    EXPECT_EQ(svc::Keychain::dictionaryForKey("session"), kItem);
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kItem);
}
