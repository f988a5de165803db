#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "platform/base/AtomicFile.h"
#include "platform/base/BaseTestSupport.h"
#include "support/FewDescriptors.h"
#include "support/NamedPipe.h"

namespace base {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public basetest::ScratchDirTest {
  protected:
    AtomicFileTest() : ScratchDirTest("atomic") {}
    // Only the named files: a failed write must not leave its temporary behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static ino_t inodeOf(const std::string& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return st.st_ino;
    }
    static unsigned modeOf(const std::string& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return st.st_mode & 0777;
    }
};

TEST_F(AtomicFileTest, WritesReplacesAndReads) {
    std::string file = path("state.bin");
    ASSERT_TRUE(writeFileAtomically(file, std::string_view("first")).ok());
    EXPECT_EQ(*readTextFile(file), "first");
    ASSERT_TRUE(writeFileAtomically(file, Data{0, 1, 2}).ok());
    EXPECT_EQ(*readFile(file), (Data{0, 1, 2}));
    ASSERT_TRUE(writeFileAtomically(file, std::string_view()).ok());
    EXPECT_TRUE(readFile(file)->empty());
    EXPECT_EQ(entries(), std::vector<std::string>{"state.bin"});
}

// A file takes the mode it is written with, 0600 by default, never the one of the entry it
// replaces: not an unreadable file's, nor that of a file a link in its place names.
TEST_F(AtomicFileTest, PermissionsOfNewAndReplacedFiles) {
    std::string file = path("secret");
    ASSERT_TRUE(writeFileAtomically(file, std::string_view("a")).ok());
    EXPECT_EQ(modeOf(file), 0600u);  // the owner's alone
    ASSERT_TRUE(writeFileAtomically(file, std::string_view("b"), 0640).ok());
    EXPECT_EQ(modeOf(file), 0640u);

    ASSERT_TRUE(writeFileAtomically(path("shared"), std::string_view("all may read")).ok());
    ASSERT_EQ(::chmod(path("shared").c_str(), 0644), 0);
    fs::create_symlink(path("shared"), path("link"));
    ASSERT_TRUE(writeFileAtomically(path("unreadable"), std::string_view("x")).ok());
    ASSERT_EQ(::chmod(path("unreadable").c_str(), 0), 0);
    for (const char* name : {"secret", "unreadable", "link"}) {
        for (FileSlot slot : {FileSlot::Temporary, FileSlot::Spare}) {
            SCOPED_TRACE(std::string(name) + (slot == FileSlot::Spare ? " spare" : ""));
            ASSERT_TRUE(
                writeFileAtomically(path(name), std::string_view("new"), -1, FileSync::Synced, slot)
                    .ok());
            EXPECT_EQ(modeOf(path(name)), 0600u);
            EXPECT_FALSE(fs::is_symlink(path(name)));
        }
    }
    EXPECT_EQ(modeOf(path("shared")), 0644u);
    EXPECT_EQ(*readTextFile(path("shared")), "all may read");
}

// An update that changes nothing keeps the very file (same inode); any difference replaces it.
TEST_F(AtomicFileTest, UpdateWritesOnlyWhatChanged) {
    std::string file = path("state.bin");
    ASSERT_TRUE(updateFileAtomically(file, std::string_view("same")).ok());  // a new file
    EXPECT_EQ(*readTextFile(file), "same");
    const auto first = inodeOf(file);
    ASSERT_TRUE(updateFileAtomically(file, Data{'s', 'a', 'm', 'e'}).ok());
    EXPECT_EQ(inodeOf(file), first);
    ASSERT_TRUE(updateFileAtomically(file, std::string_view("same"), 0640).ok());  // mode differs
    EXPECT_EQ(modeOf(file), 0640u);
    ASSERT_TRUE(updateFileAtomically(file, std::string_view("sane")).ok());  // same size
    EXPECT_EQ(*readTextFile(file), "sane");
    ASSERT_TRUE(updateFileAtomically(file, std::string_view()).ok());
    EXPECT_TRUE(readFile(file)->empty());
    EXPECT_EQ(entries(), std::vector<std::string>{"state.bin"});
}

// A group: new files are made, an unchanged one is left alone (same inode), a changed one is
// replaced, and one that cannot be written fails alone, leaving no temporary behind.
TEST_F(AtomicFileTest, GroupUpdateWritesEachChangedFileAndReportsEachOutcome) {
    ASSERT_TRUE(writeFileAtomically(path("same"), std::string_view("kept")).ok());
    ASSERT_TRUE(writeFileAtomically(path("changed"), std::string_view("old")).ok());
    const auto sameInode = inodeOf(path("same"));

    std::vector<FileUpdate> files = {{path("new"), "fresh", 0640},
                                     {path("same"), "kept"},
                                     {path("missing/file"), "lost"},
                                     {path("changed"), "new"}};
    // All synced, none synced, and every other one synced.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < files.size(); ++i)
            files[i].sync =
                round == 0 || (round == 2 && i % 2 == 0) ? FileSync::Synced : FileSync::Unsynced;
        auto outcomes = updateFilesAtomically(files);
        ASSERT_EQ(outcomes.size(), files.size());
        EXPECT_TRUE(outcomes[0].ok());
        EXPECT_TRUE(outcomes[1].ok());
        ASSERT_FALSE(outcomes[2].ok());
        EXPECT_EQ(outcomes[2].error().code(), kFileWriteError);
        EXPECT_TRUE(outcomes[3].ok());
        EXPECT_EQ(*readTextFile(path("new")), "fresh");
        EXPECT_EQ(modeOf(path("new")), 0640u);
        EXPECT_EQ(inodeOf(path("same")), sameInode);
        EXPECT_EQ(*readTextFile(path("changed")), files[3].bytes);
        EXPECT_EQ(entries(), (std::vector<std::string>{"changed", "new", "same"}));
        files[3].bytes = round == 0 ? "newer" : "newest";
    }
}

TEST_F(AtomicFileTest, FailedWriteKeepsOldContentAndRemovesTemporary) {
    std::string file = path("defaults.plist");
    ASSERT_TRUE(writeFileAtomically(file, std::string_view("old content")).ok());

    // A file-size limit makes the write itself fail half-way, as a full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Status status = writeFileAtomically(file, std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().domain(), kBaseErrorDomain);
    EXPECT_EQ(status.error().code(), kFileWriteError);
    EXPECT_EQ(*readTextFile(file), "old content");
    EXPECT_EQ(entries(), std::vector<std::string>{"defaults.plist"});
}

TEST_F(AtomicFileTest, FailuresAreErrors) {
    ASSERT_TRUE(fs::create_directory(path("folder")));
    struct Case {
        const char* name;
        std::string path;
    };
    for (const Case& c :
         {Case{"missingFolder", path("missing/file")}, Case{"targetIsFolder", path("folder")},
          Case{"emptyPath", ""}, Case{"trailingSlash", path("x/")}}) {
        SCOPED_TRACE(c.name);
        Status status = writeFileAtomically(c.path, std::string_view("bytes"));
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().code(), kFileWriteError);
    }
    EXPECT_TRUE(fs::is_directory(path("folder")));
    EXPECT_EQ(entries(), std::vector<std::string>{"folder"});
}

// Spare slot: from the second write on, the file and its spare swap, and no other file is made.
TEST_F(AtomicFileTest, SpareSlotSwapsTheFileWithItsSpare) {
    std::string file = path("queue.bin");
    std::string spare = path(".queue.bin.spare");
    ASSERT_TRUE(writeFileAtomically(file, std::string_view("first"), 0640, FileSync::Unsynced,
                                    FileSlot::Spare)
                    .ok());
    EXPECT_EQ(*readTextFile(file), "first");
    EXPECT_EQ(entries(), std::vector<std::string>{"queue.bin"});
    ASSERT_TRUE(
        writeFileAtomically(file, std::string(9000, 'x'), -1, FileSync::Unsynced, FileSlot::Spare)
            .ok());
    const std::set<ino_t> pair = {inodeOf(file), inodeOf(spare)};
    ASSERT_EQ(pair.size(), 2u);
    // Shorter, empty, synced, and through a group: each reads whole, and no older byte is left.
    for (std::string bytes : {"short", "", "after empty", "synced"}) {
        SCOPED_TRACE(bytes);
        auto sync = bytes == "synced" ? FileSync::Synced : FileSync::Unsynced;
        ASSERT_TRUE(writeFileAtomically(file, bytes, -1, sync, FileSlot::Spare).ok());
        EXPECT_EQ(*readTextFile(file, FileLock::Shared), bytes);
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ((std::set<ino_t>{inodeOf(file), inodeOf(spare)}), pair);
    }
    auto outcomes = updateFilesAtomically(
        {{file, "grouped", -1, FileSync::Unsynced, FileSlot::Spare}, {path("other"), "plain"}});
    EXPECT_TRUE(outcomes[0].ok() && outcomes[1].ok());
    EXPECT_EQ(*readTextFile(file), "grouped");
    const auto current = inodeOf(file);
    ASSERT_TRUE(updateFileAtomically(file, std::string_view("grouped"), -1, FileSync::Unsynced,
                                     FileSlot::Spare)
                    .ok());
    EXPECT_EQ(inodeOf(file), current);  // unchanged content is not written
    EXPECT_EQ(entries(), (std::vector<std::string>{".queue.bin.spare", "other", "queue.bin"}));
    ASSERT_TRUE(removeFileAndSpare(file).ok());
    EXPECT_TRUE(removeFileAndSpare(file).ok());  // already gone
    EXPECT_EQ(entries(), std::vector<std::string>{"other"});
}

// Something else under the spare's name is neither followed nor written: a temporary is used.
TEST_F(AtomicFileTest, SpareThatIsNotAPlainFileIsLeftAlone) {
    std::string file = path("state.bin");
    std::string outside = path("outside");
    ASSERT_TRUE(writeFileAtomically(outside, std::string_view("untouched")).ok());
    const std::string pipe = path("outside-pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const char* kind : {"symlink", "folder", "hard link", "pipe", "link to a pipe"}) {
        SCOPED_TRACE(kind);
        std::string spare = path(".state.bin.spare");
        fs::remove_all(spare);
        if (kind == std::string("symlink")) fs::create_symlink(outside, spare);
        if (kind == std::string("folder")) fs::create_directory(spare);
        if (kind == std::string("hard link")) fs::create_hard_link(outside, spare);
        if (kind == std::string("pipe")) ASSERT_EQ(::mkfifo(spare.c_str(), 0600), 0);
        if (kind == std::string("link to a pipe")) fs::create_symlink(pipe, spare);
        for (const char* bytes : {"one", "two"}) {
            ASSERT_TRUE(
                writeFileAtomically(file, bytes, -1, FileSync::Unsynced, FileSlot::Spare).ok());
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << "never swapped in";
            EXPECT_EQ(*readTextFile(file), bytes);
        }
        EXPECT_EQ(*readTextFile(outside), "untouched");
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
}

// A pipe or a link in the file's own place is replaced by the new file; it never goes into the
// spare's name, and the spare stays as it was.
TEST_F(AtomicFileTest, WhatIsNoPlainFileInTheFilesPlaceNeverTakesTheSparesName) {
    const std::string file = path("queue.bin"), spare = path(".queue.bin.spare");
    const std::string outside = path("outside"), pipe = path("outside-pipe");
    ASSERT_TRUE(writeFileAtomically(outside, std::string_view("untouched")).ok());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::function<void()> place;
    } cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"link to a file elsewhere", [&] { fs::create_symlink(outside, file); }},
        {"link to a pipe", [&] { fs::create_symlink(pipe, file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* bytes : {"first", "second"})
            ASSERT_TRUE(
                writeFileAtomically(file, bytes, -1, FileSync::Unsynced, FileSlot::Spare).ok());
        const ino_t spareBefore = inodeOf(spare);
        fs::remove(file);
        c.place();
        ASSERT_TRUE(
            writeFileAtomically(file, "third", -1, FileSync::Unsynced, FileSlot::Spare).ok());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(*readTextFile(file), "third");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(spare)));
        EXPECT_EQ(inodeOf(spare), spareBefore);
        EXPECT_EQ(*readTextFile(outside), "untouched");
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
        fs::remove(file);
        fs::remove(spare);
    }
}

TEST_F(AtomicFileTest, FailedSpareWriteKeepsOldContentAndRemovesTheSpare) {
    std::string file = path("queue.bin");
    for (const char* bytes : {"old", "old content"})
        ASSERT_TRUE(writeFileAtomically(file, bytes, -1, FileSync::Unsynced, FileSlot::Spare).ok());

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Status status = writeFileAtomically(file, std::string(100000, 'x'), -1, FileSync::Unsynced,
                                        FileSlot::Spare);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code(), kFileWriteError);
    EXPECT_EQ(*readTextFile(file), "old content");
    EXPECT_EQ(entries(), std::vector<std::string>{"queue.bin"});
}

// Writers that share one spare take turns, and a locked reader never sees a spare being
// rewritten: every read is one whole content.
TEST_F(AtomicFileTest, ConcurrentSpareWritersAndLockedReadersSeeWholeContents) {
    std::string file = path("board");
    const std::vector<std::string> contents = {std::string(6000, 'a'), std::string(10, 'b'),
                                               std::string(5000, 'c'), std::string(1, 'd')};
    ASSERT_TRUE(writeFileAtomically(file, contents[0]).ok());
    std::atomic<bool> done = false;
    std::atomic<int> failures = 0;
    std::vector<std::thread> writers;
    for (std::size_t w = 0; w < contents.size(); ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < 150; ++i) {
                auto status = writeFileAtomically(file, contents[(w + std::size_t(i)) % 4], -1,
                                                  FileSync::Unsynced, FileSlot::Spare);
                if (!status) ++failures;
            }
        });
    }
    std::thread reader([&] {
        while (!done) {
            auto read = readTextFile(file, FileLock::Shared);
            if (!read || std::find(contents.begin(), contents.end(), *read) == contents.end())
                ++failures;
        }
    });
    for (auto& writer : writers) writer.join();
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{".board.spare", "board"}));
}

TEST_F(AtomicFileTest, ReadErrorsTellMissingFromUnreadable) {
    EXPECT_EQ(readFile(path("nothing")).error().code(), kFileNotFoundError);
    EXPECT_EQ(readTextFile(path("nothing/below")).error().code(), kFileNotFoundError);
    ASSERT_TRUE(fs::create_directory(path("folder")));
    EXPECT_EQ(readFile(path("folder")).error().code(), kFileReadError);
}

// A named pipe where a file is read would hold the reader until some writer came: a read opens
// without waiting and refuses whatever is no regular file, followed to or not, and says so.
TEST_F(AtomicFileTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    testsupport::NamedPipe pipe(path("pipe"));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(fs::create_directory(path("folder")));
    fs::create_symlink(path("pipe"), path("link-to-pipe"));
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"named pipe", path("pipe")},
        {"link to a named pipe", path("link-to-pipe")},
        {"folder", path("folder")},
        {"device", "/dev/null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        basetest::LogCapture log;
        auto read = readFile(c.path);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().code(), kFileReadError);
        EXPECT_FALSE(readTextFile(c.path, FileLock::Shared).ok());
        EXPECT_TRUE(log.contains("it is not a regular file"));
    }
    EXPECT_FALSE(pipe.heldAReader());
}

// A file this application writes itself is read without following a link in its place; what
// the link names is left unread.
TEST_F(AtomicFileTest, AFileReadAsOwnRefusesALinkInItsPlace) {
    ASSERT_TRUE(writeFileAtomically(path("target"), "elsewhere").ok());
    fs::create_symlink(path("target"), path("link"));
    EXPECT_EQ(*readTextFile(path("link")), "elsewhere");
    basetest::LogCapture log;
    auto refused = readTextFile(path("link"), FileLock::None, FileLinks::Refuse);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code(), kFileReadError);
    EXPECT_TRUE(log.contains("it is a link"));
    EXPECT_EQ(*readTextFile(path("target"), FileLock::None, FileLinks::Refuse), "elsewhere");

    // Nor is a link taken for the file when unchanged bytes are saved: the file takes its place.
    ASSERT_TRUE(updateFileAtomically(path("link"), "elsewhere").ok());
    EXPECT_FALSE(fs::is_symlink(path("link")));
    EXPECT_EQ(*readTextFile(path("link"), FileLock::None, FileLinks::Refuse), "elsewhere");
}

// A file held locked by another program is waited for about a second, not for good: a shared read
// then reads without the lock, and a write through the spare uses a temporary file; both say so.
// The next time, it is waited for again, with a shorter bound.
TEST_F(AtomicFileTest, ALockHeldByAnotherProgramIsWaitedForWithABound) {
    const std::string file = path("board"), spare = path(".board.spare");
    ASSERT_TRUE(writeFileAtomically(file, "old", -1, FileSync::Unsynced, FileSlot::Spare).ok());
    ASSERT_TRUE(writeFileAtomically(file, "kept", -1, FileSync::Unsynced, FileSlot::Spare).ok());
    const struct {
        const char* name;
        std::string held;
        std::function<std::string()> act;
        const char* said;
    } cases[] = {
        {"shared read", file, [&] { return readTextFile(file, FileLock::Shared).valueOr("?"); },
         "read without its lock"},
        {"write through the spare", spare,
         [&] {
             auto written =
                 writeFileAtomically(file, "new", -1, FileSync::Unsynced, FileSlot::Spare);
             return written ? readTextFile(file).valueOr("?") : "not written";
         },
         "written through a temporary file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int holder = ::open(c.held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        basetest::LogCapture log;
        // A generous bound for the test itself: a wait without one would hold it for good.
        auto done = std::async(std::launch::async, c.act);
        const auto waited = done.wait_for(std::chrono::seconds(30));
        ::close(holder);  // lets a wait without a bound end, so the test fails rather than hangs
        ASSERT_EQ(waited, std::future_status::ready);
        EXPECT_EQ(done.get(), c.name == std::string("shared read") ? "kept" : "new");
        EXPECT_TRUE(log.contains(c.said));

        // Held past the wait once, it is waited for again (not as long): a holder that lets go
        // a moment later is waited for, and the act takes the lock.
        holder = ::open(c.held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        basetest::LogCapture again;
        auto later = std::async(std::launch::async, c.act);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(holder);
        ASSERT_EQ(later.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        (void)later.get();
        EXPECT_FALSE(again.contains(c.said)) << "waited for, not skipped";
        ASSERT_TRUE(writeFileAtomically(file, "kept", -1, FileSync::Unsynced, FileSlot::Spare));
    }
}

// A file written in place (appended to, or emptied and written) is made with the mode given, and
// used only when it is the user's own regular file: a link, a named pipe (or a link to one), a
// folder or another user's file there is refused at once and left as it is.
TEST_F(AtomicFileTest, AFileWrittenInPlaceIsOnlyTheUsersOwnRegularFile) {
    ASSERT_TRUE(appendToFile(path("log"), "one,"));
    ASSERT_TRUE(appendToFile(path("log"), "two"));
    EXPECT_EQ(*readTextFile(path("log")), "one,two");
    EXPECT_EQ(modeOf(path("log")), 0600u);
    auto emptied = openFileForWriting(path("log"), FileWrite::Truncate);
    ASSERT_TRUE(emptied.ok());
    ::close(*emptied);
    EXPECT_EQ(*readTextFile(path("log")), "");

    ASSERT_TRUE(writeFileAtomically(path("target"), std::string_view("target")));
    fs::create_symlink(path("target"), path("link"));
    fs::create_symlink(path("nowhere"), path("dangling"));
    testsupport::NamedPipe pipe(path("pipe"));
    ASSERT_TRUE(pipe.made());
    fs::create_symlink(path("pipe"), path("link-to-pipe"));
    ASSERT_TRUE(fs::create_directory(path("folder")));
    ASSERT_TRUE(writeFileAtomically(path("theirs"), std::string_view("theirs")));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) ASSERT_EQ(::chown(path("theirs").c_str(), 65534, 65534), 0);
    for (const char* name : {"link", "dangling", "pipe", "link-to-pipe", "folder", "theirs"}) {
        if (name == std::string("theirs") && !asRoot) continue;
        SCOPED_TRACE(name);
        EXPECT_FALSE(appendToFile(path(name), "mine"));
        EXPECT_FALSE(openFileForWriting(path(name), FileWrite::Truncate).ok());
    }
    EXPECT_EQ(*readTextFile(path("target")), "target");
    EXPECT_FALSE(fs::exists(path("nowhere")));
    EXPECT_EQ(*readTextFile(path("theirs")), "theirs");
    EXPECT_FALSE(pipe.heldAReader());
}

// A file grown in place takes its kind's mode, whatever was left on it, and one with another name
// (a hard link, perhaps to a file outside the home) is neither written nor changed.
TEST_F(AtomicFileTest, AFileGrownInPlaceTakesItsModeAndRefusesAHardLink) {
    const struct {
        const char* name;
        std::function<Status(const std::string&)> grow;
    } ways[] = {
        {"append", [](const std::string& p) { return appendToFile(p, "more", 0600); }},
        {"open",
         [](const std::string& p) -> Status {
             auto fd = openFileForWriting(p, FileWrite::Append, 0600);
             if (!fd) return fd.error();
             ::close(*fd);
             return {};
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(writeFileAtomically(path("open-to-all"), std::string_view("kept,"), 0644));
        ASSERT_EQ(::chmod(path("open-to-all").c_str(), 0666), 0);
        ASSERT_TRUE(way.grow(path("open-to-all")).ok());
        EXPECT_EQ(modeOf(path("open-to-all")), 0600u);

        ASSERT_TRUE(writeFileAtomically(path("elsewhere"), std::string_view("elsewhere"), 0644));
        fs::create_hard_link(path("elsewhere"), path("linked"));
        EXPECT_FALSE(way.grow(path("linked")).ok());
        EXPECT_EQ(*readTextFile(path("elsewhere")), "elsewhere");
        EXPECT_EQ(modeOf(path("elsewhere")), 0644u);
        fs::remove(path("linked"));
        fs::remove(path("elsewhere"));
    }
}

// Why a read failed: the entry's own doing (a folder, a file shut to its owner) against a
// moment's trouble of the system, which says nothing of the file.
TEST_F(AtomicFileTest, AReadRefusedByTheEntryIsToldFromAMomentsTrouble) {
    ASSERT_TRUE(fs::create_directory(path("folder")));
    EXPECT_TRUE(isRefusedByTheEntry(readFile(path("folder")).error()));
    ASSERT_TRUE(writeFileAtomically(path("big"), std::string(100, 'x')));
    EXPECT_TRUE(
        isRefusedByTheEntry(readFile(path("big"), FileLock::None, FileLinks::Follow, 10).error()));
    fs::create_symlink(path("big"), path("link"));
    EXPECT_TRUE(
        isRefusedByTheEntry(readFile(path("link"), FileLock::None, FileLinks::Refuse).error()));

    ASSERT_TRUE(writeFileAtomically(path("file"), std::string_view("bytes")));
    {
        testsupport::FewDescriptors none;
        auto failed = readFile(path("file"));
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().code(), kFileReadError);
        EXPECT_FALSE(isRefusedByTheEntry(failed.error()));
        EXPECT_FALSE(isOtherUsersEntryError(failed.error()));
    }
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path("file").c_str(), 65534, 65534), 0);
        auto theirs = readFile(path("file"), FileLock::None, FileLinks::Refuse);
        EXPECT_FALSE(isRefusedByTheEntry(theirs.error()));
        EXPECT_TRUE(isOtherUsersEntryError(theirs.error()));
    }
}

// A cap fits what a kind of file can hold: a larger one is refused unread, one at the cap read;
// a file that reports no size is read only up to it.
TEST_F(AtomicFileTest, AFileLargerThanItsCapIsRefusedUnread) {
    ASSERT_TRUE(writeFileAtomically(path("ten"), std::string(10, 'x')).ok());
    EXPECT_EQ(readFile(path("ten"), FileLock::None, FileLinks::Refuse, 10)->size(), 10u);
    basetest::LogCapture log;
    auto refused = readTextFile(path("ten"), FileLock::Shared, FileLinks::Refuse, 9);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code(), kFileTooLargeError);
    EXPECT_TRUE(log.contains("larger than such a file holds"));
    auto unsized = readTextFile("/proc/self/status", FileLock::None, FileLinks::Follow, 16);
    ASSERT_FALSE(unsized.ok());
    EXPECT_EQ(unsized.error().code(), kFileTooLargeError);
}

// As root: an entry of another user is neither read as the application's own nor replaced, nor is
// a folder of another user written in; a folder in a file's place is left where it is, spare or
// not. Each is said, and the content stays.
TEST_F(AtomicFileTest, EntriesNotTheUsersOwnAreNeitherReadAsOwnNorReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give an entry to another user";
    constexpr uid_t kOther = 65534;
    ASSERT_TRUE(writeFileAtomically(path("theirs"), std::string_view("theirs")).ok());
    ASSERT_EQ(::chown(path("theirs").c_str(), kOther, kOther), 0);
    ASSERT_TRUE(fs::create_directory(path("their-folder")));
    ASSERT_EQ(::chown(path("their-folder").c_str(), kOther, kOther), 0);
    ASSERT_TRUE(fs::create_directory(path("folder")));
    ASSERT_TRUE(writeFileAtomically(path("folder/inside"), std::string_view("inside")).ok());

    basetest::LogCapture log;
    auto read = readTextFile(path("theirs"), FileLock::None, FileLinks::Refuse);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(log.contains("belongs to another user"));
    EXPECT_EQ(*readTextFile(path("theirs")), "theirs") << "read as any file, it is read";

    const struct {
        const char* name;
        std::string target;
        const char* said;
    } cases[] = {
        {"another user's file", path("theirs"), "it belongs to another user"},
        {"in another user's folder", path("their-folder/mine"), "its folder belongs"},
        {"a folder in its place", path("folder"), "a folder stands in its place"},
    };
    for (const auto& c : cases) {
        for (FileSlot slot : {FileSlot::Temporary, FileSlot::Spare}) {
            SCOPED_TRACE(std::string(c.name) + (slot == FileSlot::Spare ? ", spare" : ""));
            basetest::LogCapture said;
            auto written = writeFileAtomically(c.target, "mine", -1, FileSync::Unsynced, slot);
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error().code(), kFileWriteError);
            EXPECT_TRUE(said.contains(c.said));
        }
    }
    struct stat info {};
    ASSERT_EQ(::lstat(path("theirs").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOther);
    EXPECT_EQ(*readTextFile(path("theirs")), "theirs");
    EXPECT_TRUE(fs::is_empty(path("their-folder")));
    EXPECT_EQ(*readTextFile(path("folder/inside")), "inside");

    // Another user's spare is not written in: the write goes through a temporary file.
    ASSERT_TRUE(writeFileAtomically(path(".mine.spare"), std::string_view("spare")).ok());
    ASSERT_EQ(::chown(path(".mine.spare").c_str(), kOther, kOther), 0);
    for (const char* bytes : {"one", "two"})
        ASSERT_TRUE(
            writeFileAtomically(path("mine"), bytes, -1, FileSync::Unsynced, FileSlot::Spare).ok());
    EXPECT_EQ(*readTextFile(path("mine")), "two");
    EXPECT_EQ(*readTextFile(path(".mine.spare")), "spare");
}

}  // namespace
}  // namespace base
