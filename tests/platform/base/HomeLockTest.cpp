#include "platform/base/HomeLock.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Files.h"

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
