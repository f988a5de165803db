#include "platform/svc/Pasteboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Plist.h"

namespace {

class PasteboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = base::files::join(base::files::home(), "pasteboards");
        setenv("CORVANA_PASTEBOARD_DIR", folder_.c_str(), 1);
        svc::Pasteboard::resetForTesting();
    }
    void TearDown() override { unsetenv("CORVANA_PASTEBOARD_DIR"); }

    std::string folder_;
    const base::Data bytes_{1, 2, 3, 0, 255};
};

TEST_F(PasteboardTest, PersistentItemsSurviveARestartAndAreOwnerOnly) {
    auto board = svc::Pasteboard::named("com.example.app", true);
    ASSERT_TRUE(board);
    board->setPersistent(true);
    ASSERT_TRUE(board->setData(bytes_, "app-info"));

    struct stat info {};
    ASSERT_EQ(::stat(board->filePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(base::files::deletingLastPathComponent(board->filePath()), folder_);

    svc::Pasteboard::resetForTesting();  // as a new process would find it
    auto again = svc::Pasteboard::named("com.example.app", false);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isPersistent());
    EXPECT_EQ(again->dataForType("app-info"), bytes_);
    EXPECT_FALSE(again->dataForType("other"));
}

TEST_F(PasteboardTest, TransientPasteboardEndsWithTheProcess) {
    auto board = svc::Pasteboard::named("scratch", true);
    ASSERT_TRUE(board->setData(bytes_, "t"));
    EXPECT_EQ(svc::Pasteboard::named("scratch", false), board);
    EXPECT_FALSE(base::files::exists(board->filePath()));

    svc::Pasteboard::resetForTesting();
    EXPECT_FALSE(svc::Pasteboard::named("scratch", false));
}

TEST_F(PasteboardTest, RemoveDeletesTheFile) {
    auto board = svc::Pasteboard::named("gone", true);
    board->setPersistent(true);
    ASSERT_TRUE(board->setData(bytes_, "t"));
    svc::Pasteboard::remove("gone");
    EXPECT_FALSE(base::files::exists(board->filePath()));
    EXPECT_FALSE(svc::Pasteboard::named("gone", false));
}

// A board written more than once keeps a spare beside its file: neither outlives the board.
TEST_F(PasteboardTest, RemovedOrTransientBoardLeavesNoFileBehind) {
    auto board = svc::Pasteboard::named("gone", true);
    auto noFileLeft = [&] {
        return !base::files::exists(board->filePath()) &&
               !base::files::exists(folder_ + "/.gone.pasteboard.spare");
    };
    board->setPersistent(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(board->setData(bytes_, "t" + std::to_string(i)));
    ASSERT_TRUE(base::files::exists(folder_ + "/.gone.pasteboard.spare"));
    board->setPersistent(false);
    EXPECT_TRUE(noFileLeft());
    board->setPersistent(true);
    ASSERT_TRUE(board->setData(bytes_, "again"));
    svc::Pasteboard::remove("gone");
    EXPECT_TRUE(noFileLeft());
}

TEST_F(PasteboardTest, NamesThatCouldLeaveTheFolderAreRefused) {
    for (const char* name : {"", ".", "..", "../escape", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(svc::Pasteboard::named(name, true));
    }
    EXPECT_FALSE(svc::Pasteboard::named(std::string("a\0b", 3), true));
}

TEST_F(PasteboardTest, ForeignFileContentsAreNotTrusted) {
    ASSERT_TRUE(base::files::createDirectories(folder_));
    // Not a property list at all.
    ASSERT_TRUE(
        base::writeFileAtomically(folder_ + "/junk.pasteboard", std::string("not a plist")));
    auto junk = svc::Pasteboard::named("junk", false);
    ASSERT_TRUE(junk);
    EXPECT_FALSE(junk->dataForType("app-info"));

    // A dictionary where only one item holds data.
    base::Dictionary mixed{{"good", base::Value(base::Data{7})},
                           {"text", base::Value("hello")},
                           {"number", base::Value(12)}};
    auto plist = base::toBinaryPlist(base::Value(mixed));
    ASSERT_TRUE(plist);
    ASSERT_TRUE(base::writeFileAtomically(folder_ + "/mixed.pasteboard", *plist));
    auto board = svc::Pasteboard::named("mixed", false);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->dataForType("good"), base::Data{7});
    EXPECT_FALSE(board->dataForType("text"));
    EXPECT_FALSE(board->dataForType("number"));
}

TEST(PasteboardFolderTest, LivesOutsideTheApplicationHome) {
    unsetenv("CORVANA_PASTEBOARD_DIR");
    setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    EXPECT_EQ(svc::Pasteboard::storageFolder(), "/tmp/xdg-data/corvana-pasteboards");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(svc::Pasteboard::storageFolder(), "/home/someone/.local/share/corvana-pasteboards");
    setenv("CORVANA_PASTEBOARD_DIR", "/tmp/boards", 1);
    EXPECT_EQ(svc::Pasteboard::storageFolder(), "/tmp/boards");
}

}  // namespace
