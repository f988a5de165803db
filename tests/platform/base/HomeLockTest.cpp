#include "platform/base/HomeLock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/BaseTestSupport.h"
#include "platform/base/Files.h"
#include "support/WithoutReadOverride.h"

namespace base::files {
namespace {

unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(HomeLockTest, OneProcessAtATimeHoldsAHome) {
    auto first = lockHome();
    ASSERT_TRUE(first.ok()) << first.error().localizedDescription();
    // flock locks belong to an open file: a second open conflicts as another process would.
    auto second = lockHome();
    ASSERT_FALSE(second.ok());
    EXPECT_NE(second.error().localizedDescription().find("Another corvana is using the home"),
              std::string::npos);
    { auto gone = std::move(*first); }
    EXPECT_TRUE(lockHome().ok());
}

// What stands in the lock file's place is never followed nor waited on: the user's own link or
// pipe is replaced by the lock file (what the link named is left as it was); a folder, or as root
// another user's file, is left as it is and the home folder itself is locked: a second holder is
// refused either way.
TEST(HomeLockTest, ALinkPipeFolderOrForeignFileInPlaceOfTheLockHoldsNothingUp) {
    namespace fs = std::filesystem;
    const std::string lockPath = join(home(), ".lock");
    const std::string outside = join(home(), "outside");
    const bool asRoot = ::geteuid() == 0;
    const struct {
        const char* name;
        bool replaced;
    } cases[] = {{"link", true},
                 {"dangling link", true},
                 {"pipe", true},
                 {"folder", false},
                 {"another user's file", false}};
    for (const auto& c : cases) {
        const std::string name = c.name;
        if (name == "another user's file" && !asRoot) continue;
        SCOPED_TRACE(name);
        fs::remove_all(lockPath);
        fs::remove_all(outside);
        if (name == "link" || name == "another user's file") std::ofstream(outside) << "kept";
        if (name == "link") fs::create_symlink(outside, lockPath);
        if (name == "dangling link") fs::create_symlink(outside, lockPath);
        if (name == "pipe") ASSERT_EQ(::mkfifo(lockPath.c_str(), 0600), 0);
        if (name == "folder") fs::create_directory(lockPath);
        if (name == "another user's file") {
            fs::rename(outside, lockPath);
            ASSERT_EQ(::chown(lockPath.c_str(), 65534, 65534), 0);
        }
        auto lock = lockHome();
        ASSERT_TRUE(lock.ok()) << lock.error().localizedDescription();
        auto second = lockHome();
        EXPECT_FALSE(second.ok()) << "a second holder is refused";
        struct stat info {};
        ASSERT_EQ(::lstat(lockPath.c_str(), &info), 0);
        if (c.replaced) {
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_uid, ::geteuid());
        } else {
            EXPECT_EQ(S_ISDIR(info.st_mode), name == "folder");
            if (name != "folder") EXPECT_EQ(info.st_uid, 65534u);
        }
        if (name == "link") EXPECT_EQ(basetest::readText(outside), "kept");
        if (name == "dangling link") EXPECT_FALSE(fs::exists(outside)) << "nothing made through it";
    }
}

TEST(HomeLockTest, AHomeThatCannotBeWrittenIsNamed) {
    // Paths no process can create, so that the case holds for root too.
    for (const char* home : {"/proc/corvana-home", "/dev/null/corvana-home"}) {
        SCOPED_TRACE(home);
        setenv("CORVANA_HOME", home, 1);
        auto lock = lockHome();
        ASSERT_FALSE(lock.ok());
        EXPECT_NE(lock.error().localizedDescription().find(std::string("Cannot write to the "
                                                                       "home folder ") +
                                                           home),
                  std::string::npos)
            << lock.error().localizedDescription();
    }
}

// A home that cannot be written says so, and only that: nothing about its lock file first.
TEST(HomeLockTest, AReadOnlyHomeSaysItIsReadOnly) {
    testsupport::WithoutReadOverride asAnyUser;  // root writes in a folder of any mode
    basetest::LogCapture log;
    const std::string path = home();
    ASSERT_TRUE(lockHome().ok());  // leaves its lock file, as a run before did
    std::filesystem::permissions(path, std::filesystem::perms(0500));
    auto lock = lockHome();
    std::filesystem::permissions(path, std::filesystem::perms(0700));
    ASSERT_FALSE(lock.ok());
    EXPECT_EQ(lock.error().localizedDescription().find("The home folder " + path + " is read-only"),
              0u)
        << lock.error().localizedDescription();
    EXPECT_FALSE(log.contains(".lock"));
}

TEST(HomeLockTest, TheHomeAndItsFoldersAreTheOwnersAlone) {
    std::string home = join(std::getenv("CORVANA_HOME"), "older");
    std::filesystem::create_directories(home + "/Library/Preferences");
    std::filesystem::permissions(home, std::filesystem::perms(0755));
    std::filesystem::permissions(home + "/Library", std::filesystem::perms(0755));
    setenv("CORVANA_HOME", home.c_str(), 1);
    ASSERT_EQ(files::home(), home);
    for (const auto& folder :
         {home, documentsPath(), libraryPath(), cachesPath(), preferencesPath(), tmpPath()}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(modeOf(folder), 0700u);
    }
    ASSERT_TRUE(lockHome().ok());
    EXPECT_EQ(modeOf(home + "/.lock"), 0600u);
}

}  // namespace
}  // namespace base::files
