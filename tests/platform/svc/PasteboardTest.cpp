/*
 * Exercises named boards of typed bytes through their life: created or found by name, filled,
 * written to a file once marked persistent, found again and removed. resetForTesting drops the
 * boards held in memory, so a later lookup has just the disk to go by; that separates what was
 * stored from what was merely remembered. The fixture steers the folder through an environment
 * variable, and tests that plant files there do so before the lookup. The last test checks how the
 * folder is chosen.
 */
#include "platform/svc/Pasteboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Plist.h"

namespace {

class PasteboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is not created here: tests that plant a file make it first, the others leave
        // it to the board.
        folder_ = base::files::join(base::files::home(), "pasteboards");
        setenv("CORVANA_PASTEBOARD_DIR", folder_.c_str(), 1);
        // Two tests use the name "gone"; without the reset, a board left in memory by one could be
        // found by the other.
        svc::Pasteboard::resetForTesting();
    }
    void TearDown() override { unsetenv("CORVANA_PASTEBOARD_DIR"); }

    std::string folder_;
    // The 0 and the 255 would expose storage that treats the bytes as a C string or as text.
    const base::Data bytes_{1, 2, 3, 0, 255};
};

TEST_F(PasteboardTest, PersistentItemsSurviveARestartAndAreOwnerOnly) {
    auto board = svc::Pasteboard::named("com.example.app", true);
    ASSERT_TRUE(board);
    // A new board is transient, so without this call the bytes would stay in memory and there
    // would be no file to check.
    board->setPersistent(true);
    ASSERT_TRUE(board->setData(bytes_, "app-info"));

    struct stat info {};
    ASSERT_EQ(::stat(board->filePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(base::files::deletingLastPathComponent(board->filePath()), folder_);

    svc::Pasteboard::resetForTesting();  // as a new process would find it
    // With false a missing board is not created, so getting one here proves that its file was
    // found.
    auto again = svc::Pasteboard::named("com.example.app", false);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isPersistent());
    EXPECT_EQ(again->dataForType("app-info"), bytes_);
    EXPECT_FALSE(again->dataForType("other"));
}

TEST_F(PasteboardTest, TransientPasteboardEndsWithTheProcess) {
    auto board = svc::Pasteboard::named("scratch", true);
    ASSERT_TRUE(board->setData(bytes_, "t"));
    // While the process runs, a second lookup gives back the same board, not a copy.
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
    // The board held here outlives its removal by name, so it can still tell where its file was.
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
    // One write is not enough to leave a spare; the check below makes sure there is one, or its
    // later absence would prove nothing.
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
    // The length is given because a plain literal would end at the zero byte and become "a", an
    // acceptable name.
    EXPECT_FALSE(svc::Pasteboard::named(std::string("a\0b", 3), true));
}

TEST_F(PasteboardTest, ForeignFileContentsAreNotTrusted) {
    ASSERT_TRUE(base::files::createDirectories(folder_));
    // Not a property list at all.
    ASSERT_TRUE(
        base::writeFileAtomically(folder_ + "/junk.pasteboard", std::string("not a plist")));
    // The file's presence is enough for the lookup to succeed; unreadable contents give an empty
    // board, not a missing one.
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
    // Items are judged one by one: the text and the number are dropped without costing the data
    // beside them.
    EXPECT_EQ(board->dataForType("good"), base::Data{7});
    EXPECT_FALSE(board->dataForType("text"));
    EXPECT_FALSE(board->dataForType("number"));
}

// Another program holding the board's file or its spare locked holds neither its reading nor its
// writing for good: each waits about a second, then goes on without the lock.
TEST_F(PasteboardTest, ABoardAnotherProgramKeepsLockedIsReadAndWrittenAllTheSame) {
    for (const char* held : {"file", "spare"}) {
        SCOPED_TRACE(held);
        const std::string name = std::string("locked-") + held;
        auto board = svc::Pasteboard::named(name, true);
        board->setPersistent(true);
        // The second write brings the spare into being, so that the "spare" round has a file to
        // open and lock.
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(board->setData(bytes_, "app-info"));
        const std::string path = held == std::string("file")
                                     ? board->filePath()
                                     : folder_ + "/." + name + ".pasteboard.spare";
        svc::Pasteboard::resetForTesting();  // as the next launch finds it
        int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        // flock belongs to the open file description, so this lock also blocks other opens within
        // the same process and can stand in for another program.
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        // Runs on its own thread so that the main one can stop waiting and release the lock.
        auto done = std::async(std::launch::async, [&] {
            auto again = svc::Pasteboard::named(name, false);
            const bool read = again && again->dataForType("app-info") == bytes_;
            return read && again->setData(base::Data{9}, "app-info").ok();
        });
        const auto waited = done.wait_for(std::chrono::seconds(60));
        ::close(holder);  // lets a wait without a bound end, so the test fails rather than hangs
        ASSERT_EQ(waited, std::future_status::ready);
        EXPECT_TRUE(done.get());
        svc::Pasteboard::resetForTesting();
        // After the reset the 9 can come just from the disk, so the write made despite the lock
        // did reach the file.
        EXPECT_EQ(svc::Pasteboard::named(name, false)->dataForType("app-info"), base::Data{9});
    }
}

// A file larger than any board holds is not read: the board starts empty, as from a damaged one,
// and the next write replaces it. Items too large for a file are kept in memory only.
TEST_F(PasteboardTest, ABoardFileLargerThanABoardHoldsIsNotRead) {
    ASSERT_TRUE(base::files::createDirectories(folder_));
    const std::string path = folder_ + "/large.pasteboard";
    // 4 << 20 is 4194304 bytes; one more puts the file just over the limit.
    ASSERT_TRUE(base::writeFileAtomically(path, std::string((4 << 20) + 1, 'x')));
    auto board = svc::Pasteboard::named("large", false);
    ASSERT_TRUE(board);
    EXPECT_FALSE(board->dataForType("app-info"));
    ASSERT_TRUE(board->setData(bytes_, "app-info"));
    // Five bytes and their property list fit well under 1000, so the large contents were replaced,
    // not added to.
    EXPECT_LT(*base::files::fileSize(path), 1000u);

    // The false result means the item did not reach the file; the board still holds it, as the
    // last check shows.
    EXPECT_FALSE(board->setData(base::Data((4 << 20) + 1, 1), "huge"));
    EXPECT_EQ(board->dataForType("app-info"), bytes_);
    EXPECT_TRUE(board->dataForType("huge"));
}

// As root: a board file, the boards' folder, or a link in the folder's place to a folder of
// another user is neither read as the user's own, rewritten, removed nor changed in mode; the
// board lives in memory only.
TEST_F(PasteboardTest, EntriesOfAnotherUserAreLeftAsTheyAre) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give an entry to another user";
    namespace fs = std::filesystem;
    constexpr uid_t kOther = 65534;
    // If the entry is gone, lstat leaves the zeroed struct and the result is {0, 0}, which differs
    // from an entry owned by kOther; removal is caught too.
    auto stateOf = [](const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return std::pair{unsigned(info.st_uid), unsigned(info.st_mode & 07777)};
    };
    const std::string theirs = base::files::join(base::files::home(), "their-folder");
    const struct {
        const char* name;
        std::function<void()> make;
        std::string watched;
    } cases[] = {
        {"another user's board file",
         [&] {
             ASSERT_TRUE(base::files::createDirectories(folder_));
             // The contents are a valid board, so an empty result can be due to the owner, not to
             // damage.
             auto plist = base::toBinaryPlist(
                 base::Value(base::Dictionary{{"app-info", base::Value(base::Data{7})}}));
             ASSERT_TRUE(base::writeFileAtomically(folder_ + "/board.pasteboard", *plist, 0644));
             ASSERT_EQ(::chown((folder_ + "/board.pasteboard").c_str(), kOther, kOther), 0);
         },
         folder_ + "/board.pasteboard"},
        {"another user's folder",
         [&] {
             fs::create_directories(folder_);
             // Set explicitly so that the umask has no say and a later tightening of the mode
             // would show.
             ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
             ASSERT_EQ(::chown(folder_.c_str(), kOther, kOther), 0);
         },
         folder_},
        {"a link to another user's folder",
         [&] {
             fs::create_directories(theirs);
             ASSERT_EQ(::chmod(theirs.c_str(), 0755), 0);
             ASSERT_EQ(::chown(theirs.c_str(), kOther, kOther), 0);
             fs::create_directory_symlink(theirs, folder_);
         },
         theirs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes a link itself, not what it points to, so the linked folder needs its
        // own removal.
        fs::remove_all(folder_);
        fs::remove_all(theirs);
        svc::Pasteboard::resetForTesting();
        c.make();
        const auto before = stateOf(c.watched);
        const auto listing = base::files::list(c.watched);
        auto board = svc::Pasteboard::named("board", true);
        ASSERT_TRUE(board);
        EXPECT_FALSE(board->dataForType("app-info")) << "not read as the user's own";
        board->setPersistent(true);
        // The write reports failure because nothing reached the disk, yet the item can be read
        // back from memory.
        EXPECT_FALSE(board->setData(bytes_, "app-info").ok());
        EXPECT_EQ(board->dataForType("app-info"), bytes_);
        svc::Pasteboard::remove("board");
        EXPECT_EQ(stateOf(c.watched), before);
        EXPECT_EQ(base::files::list(c.watched), listing);
    }
}

TEST(PasteboardFolderTest, LivesOutsideTheApplicationHome) {
    // The override would win over the variables set below, so it has to go first.
    unsetenv("CORVANA_PASTEBOARD_DIR");
    setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    EXPECT_EQ(svc::Pasteboard::storageFolder(), "/tmp/xdg-data/corvana-pasteboards");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(svc::Pasteboard::storageFolder(), "/home/someone/.local/share/corvana-pasteboards");
    // The override is taken as it stands, without the "corvana-pasteboards" part added to the
    // other two.
    setenv("CORVANA_PASTEBOARD_DIR", "/tmp/boards", 1);
    EXPECT_EQ(svc::Pasteboard::storageFolder(), "/tmp/boards");
}

}  // namespace
