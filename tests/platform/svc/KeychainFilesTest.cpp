// The keychain's files as a hostile local user or a careless hand may leave them: named pipes
// and links in place of the keychain, its key file or their folders, entries of another user, a
// key file edited in upper case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KeychainTestSupport.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/svc/Keychain.h"
#include "support/NamedPipe.h"

namespace {

namespace fs = std::filesystem;

const base::Dictionary kSignIn{{"email", "bo@example.com"}, {"password", "Kv-9-secret-pw"}};

using keychaintest::fileBytes;
using keychaintest::modeOf;

class KeychainFiles : public ::testing::Test {
  protected:
    // A new keychain holding the sign-in, its key in a key file; a new process to read it.
    void freshKeychain() {
        std::error_code ignored;
        fs::remove_all(keychainFolder(), ignored);
        fs::remove_all(svc::Keychain::keyFolder(), ignored);
        svc::Keychain::resetForTesting();
        ASSERT_TRUE(svc::Keychain::setDictionary(kSignIn, "user"));
        svc::Keychain::resetForTesting();
    }
    static std::string keychainFolder() {
        return fs::path(svc::Keychain::path()).parent_path().string();
    }
    // Somewhere outside the keychain's and the key's folders.
    static std::string elsewhere(const std::string& name) {
        auto folder = base::files::home() + "-elsewhere";
        fs::create_directories(folder);
        return folder + "/" + name;
    }

    keychaintest::ListeningToTheKeychain listening{""};  // every line: the file checks' too
    std::shared_ptr<keychaintest::KeychainLog> log = listening.log;
};

}  // namespace

// A named pipe, or a link to one, in place of the key file or the keychain would hold the launch
// until some writer came: each is refused at once, with a log line, and the keychain stays closed.
TEST_F(KeychainFiles, APipeInPlaceOfTheKeyFileOrTheKeychainHoldsNothingUp) {
    const struct {
        const char* name;
        std::string (*file)();
        bool viaLink;
        const char* said;
    } cases[] = {
        {"key file is a pipe", svc::Keychain::keyFilePath, false, "is not a file or folder"},
        {"key file links to a pipe", svc::Keychain::keyFilePath, true, "is not a file or folder"},
        {"keychain is a pipe", svc::Keychain::path, false, "it is not a regular file"},
        {"keychain links to a pipe", svc::Keychain::path, true, "it is a link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(freshKeychain());
        log->clear();
        const std::string file = c.file();
        ASSERT_TRUE(base::files::remove(file).ok());
        const std::string pipePath = c.viaLink ? elsewhere("pipe") : file;
        (void)base::files::remove(pipePath);
        testsupport::NamedPipe pipe(pipePath);
        ASSERT_TRUE(pipe.made());
        if (c.viaLink) fs::create_symlink(pipePath, file);

        EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));
        EXPECT_FALSE(pipe.heldAReader());
        EXPECT_TRUE(log->says(c.said)) << log->all();
    }
}

// Modes are tightened on the user's own key file and folders alone: a link in place of one (to
// a file or folder open to all), or another user's, is neither changed nor used nor written into.
TEST_F(KeychainFiles, ALinkOrAnotherUsersEntryIsNeitherChangedNorUsed) {
    const bool asRoot = ::geteuid() == 0;
    const struct {
        const char* name;
        std::string (*entry)();
        bool isFolder;
        bool link;  // else handed to another user (as root only)
    } cases[] = {
        {"key file links to a file open to all", svc::Keychain::keyFilePath, false, true},
        {"key folder links to a folder open to all", svc::Keychain::keyFolder, true, true},
        {"keychain folder links to a folder open to all", keychainFolder, true, true},
        {"key file of another user", svc::Keychain::keyFilePath, false, false},
        {"key folder of another user", svc::Keychain::keyFolder, true, false},
        {"keychain folder of another user", keychainFolder, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.link && !asRoot) continue;  // only root hands a file to another user
        ASSERT_NO_FATAL_FAILURE(freshKeychain());
        log->clear();
        const std::string entry = c.entry();
        std::string changed = entry;  // the entry whose mode a faulty check would change
        if (c.link) {
            changed = elsewhere(c.isFolder ? "folder" : "key");
            std::error_code ignored;
            fs::remove_all(changed, ignored);
            fs::rename(entry, changed);
            fs::create_symlink(changed, entry);
        } else {
            ASSERT_EQ(::chown(entry.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(changed.c_str(), c.isFolder ? 0755 : 0644), 0);
        const bool keyRefused = entry != keychainFolder();
        const std::string sealed = fileBytes(svc::Keychain::path());

        if (keyRefused)
            EXPECT_FALSE(svc::Keychain::dictionaryForKey("user")) << "its key is not used";
        EXPECT_FALSE(svc::Keychain::setDictionary(kSignIn, "session"));
        EXPECT_EQ(modeOf(changed), c.isFolder ? 0755u : 0644u);
        EXPECT_EQ(fileBytes(svc::Keychain::path()), sealed) << "nothing written into it";
        EXPECT_TRUE(log->says("is not a file or folder of this user's own")) << log->all();
    }
}

// A key file written by hand in upper-case hex holds the same key.
TEST_F(KeychainFiles, AKeyFileInUpperCaseHexOpens) {
    ASSERT_NO_FATAL_FAILURE(freshKeychain());
    std::string key = fileBytes(svc::Keychain::keyFilePath());
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return char(std::toupper(c)); });
    ASSERT_NE(key, fileBytes(svc::Keychain::keyFilePath())) << "holds letters";
    ASSERT_TRUE(base::writeFileAtomically(svc::Keychain::keyFilePath(), key, 0600).ok());
    EXPECT_EQ(svc::Keychain::dictionaryForKey("user"), kSignIn);
    EXPECT_FALSE(log->says("holds no usable key")) << log->all();
}

// A folder in the key file's place is not taken for the key file (nor given a file's mode), and a
// key file or keychain larger than it can hold is not read: each is said, and the keychain stays
// closed rather than read whole.
TEST_F(KeychainFiles, AFolderForTheKeyFileOrAFilePastItsCapIsNotUsed) {
    const struct {
        const char* name;
        std::function<void()> make;
        const char* said;
    } cases[] = {
        {"a folder in the key file's place",
         [] {
             ASSERT_TRUE(base::files::remove(svc::Keychain::keyFilePath()).ok());
             fs::create_directory(svc::Keychain::keyFilePath());
             ASSERT_EQ(::chmod(svc::Keychain::keyFilePath().c_str(), 0755), 0);
         },
         "is not a file or folder of this user's own"},
        {"a key file past its cap",
         [] {
             const std::string key = bytesOf(svc::Keychain::keyFilePath());
             ASSERT_TRUE(base::writeFileAtomically(svc::Keychain::keyFilePath(),
                                                   key + std::string(4096, ' '), 0600)
                             .ok());
         },
         "larger than such a file holds"},
        {"a keychain past its cap",
         [] {
             ASSERT_TRUE(base::writeFileAtomically(svc::Keychain::path(),
                                                   std::string((4 << 20) + 1, 'x'), 0600)
                             .ok());
         },
         "larger than such a file holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(freshKeychain());
        c.make();
        log->clear();
        EXPECT_FALSE(svc::Keychain::dictionaryForKey("user"));
        EXPECT_TRUE(log->says(c.said)) << log->text();
        if (fs::is_directory(svc::Keychain::keyFilePath()))
            EXPECT_EQ(permissionsOf(svc::Keychain::keyFilePath()), 0755u) << "left as it was";
    }
}
