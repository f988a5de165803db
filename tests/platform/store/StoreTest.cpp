/*
 * Exercises the store against real SQLite files: migration between two model versions, the handing
 * out of keys, saves against a competing lock, wiping, read-only use, and the errors or set-aside
 * entries that follow when a path holds something unusable. Many tests save through the fixture's
 * context, then drop both handles and open the file again, so that what they check comes from disk
 * and not from objects in memory. Raw sqlite3 connections, hard links and file status calls act as
 * other writers or watch the file from outside.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "StoreFixture.h"
#include "support/NamedPipe.h"
#include "support/WithoutReadOverride.h"

using namespace storetest;
using store::FetchRequest;
using store::Predicate;

class StoreTest : public StoreFixture {
  protected:
    // Closes the store and writes `sql` straight into its file, as another writer would.
    void writeBehindTheStore(const char* sql) {
        // Leaves `ctx` and `db` null, so a test has to call open() before it inserts or fetches
        // again. A failed ASSERT here ends only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ctx.reset();
        db.reset();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(storePath().c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
};

TEST_F(StoreTest, AdditiveMigrationKeepsRowsAndFillsDefaults) {
    auto group = insert("RealtimeLessonsGroup", {{"groupId", 4}, {"title", "Abs"}});
    ASSERT_TRUE(ctx->save().ok());
    // Read from the file before the second model touches it, because the migration replaces the
    // stored hashes that are compared further down.
    auto before = store::Store::storedVersionHashes(storePath());
    ASSERT_TRUE(before.ok());

    open(/*version2=*/true);
    auto groups = fetch(FetchRequest("RealtimeLessonsGroup"));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->stringValue("title"), "Abs");
    // The row was saved by a model version that did not set this attribute, so true can only come
    // from the default filled in by the migration.
    EXPECT_EQ(groups[0]->value("bIsInCollection"), base::Value(true));
    auto plan = insert("PlanSettings", {});
    EXPECT_EQ(plan->value("pauseTime"), base::Value(30));
    ASSERT_TRUE(ctx->save().ok());
    // The default has to be visible to a filtered fetch as well, not just to value() on an object
    // already loaded.
    EXPECT_EQ(
        fetch(FetchRequest("RealtimeLessonsGroup").where(Predicate::eq("bIsInCollection", true)))
            .size(),
        1u);

    auto after = store::Store::storedVersionHashes(storePath());
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(*after, db->model()->versionHashes());
    // Only an entity whose shape changed gets a new hash: the group gained an attribute,
    // FitnessLesson stayed the same, and PlanSettings had no hash before the migration.
    EXPECT_NE(before->at("RealtimeLessonsGroup"), after->at("RealtimeLessonsGroup"));
    EXPECT_EQ(before->at("FitnessLesson"), after->at("FitnessLesson"));
    EXPECT_FALSE(before->count("PlanSettings"));

    open(/*version2=*/false);  // an older model still opens the newer file
    EXPECT_EQ(fetch(FetchRequest("RealtimeLessonsGroup")).size(), 1u);
}

// Opening a store already migrated to its model reads it and writes nothing.
TEST_F(StoreTest, ReopeningWithTheSameModelWritesNothing) {
    insert("RealtimeLessonsGroup", {{"groupId", 1}});
    ASSERT_TRUE(ctx->save().ok());
    // Nanoseconds are compared along with seconds, so that a write within the same second as the
    // first stamp still shows.
    auto stamp = [] {
        struct stat st {};
        ::stat(storePath().c_str(), &st);
        return std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    // Closing can itself write to the file, so the first stamp is taken only after both handles
    // are gone. The second is taken after closing too, and so covers the whole cycle of opening,
    // reading and closing.
    ctx.reset();
    db.reset();
    const auto before = stamp();
    open();
    EXPECT_EQ(fetch(FetchRequest("RealtimeLessonsGroup")).size(), 1u);
    ctx.reset();
    db.reset();
    EXPECT_EQ(stamp(), before);
}

TEST_F(StoreTest, NewObjectsNeverReuseIdsOfDeletedOnes) {
    auto a = insert("RealtimeLessonsGroup", {{"groupId", 1}});
    auto b = insert("RealtimeLessonsGroup", {{"groupId", 2}});
    ASSERT_TRUE(ctx->save().ok());
    // This is the highest key in the table. Once its row is deleted, counting on from the highest
    // row left would hand the same key out again, and the reopening below rules out a counter held
    // only in memory.
    auto last = b->id();
    ctx->deleteObject(b);
    ASSERT_TRUE(ctx->save().ok());
    open();
    auto c = insert("RealtimeLessonsGroup", {{"groupId", 3}});
    EXPECT_GT(c->id().pk, last.pk);
}

TEST_F(StoreTest, EveryTableGoesOnFromItsOwnKeysAfterReopening) {
    // The tables get different numbers of rows, three, one and two, so a counter shared between
    // them, or one read from the wrong table, would give a wrong key after reopening.
    for (int i = 0; i < 3; ++i) insert("FitnessLesson", {});
    auto group = insert("RealtimeLessonsGroup", {{"groupId", 1}});
    auto section = insert("AchivementSection", {});
    auto extra = insert("AchivementSection", {});
    ASSERT_TRUE(ctx->save().ok());
    // Relies on the fetch returning rows in key order, so that the last one carries the highest
    // key.
    auto lesson = fetch(FetchRequest("FitnessLesson")).back()->id().pk;
    ctx->deleteObject(extra);  // its key stays taken
    ASSERT_TRUE(ctx->save().ok());
    open();
    EXPECT_EQ(insert("FitnessLesson", {})->id().pk, lesson + 1);
    EXPECT_EQ(insert("RealtimeLessonsGroup", {{"groupId", 2}})->id().pk, group->id().pk + 1);
    // If `section` has key 1, `extra` took 2; with `extra` deleted the next key is still 3, that
    // is, the key of `section` plus 2.
    EXPECT_EQ(insert("AchivementSection", {})->id().pk, section->id().pk + 2);
}

// Rows another writer added without the key counters: each table goes on past its own highest
// row, not another table's.
TEST_F(StoreTest, KeysGoOnPastRowsWrittenWithoutCounters) {
    insert("RealtimeLessonsGroup", {{"groupId", 1}});
    insert("AchivementSection", {});
    ASSERT_TRUE(ctx->save().ok());
    // Both tables stand at one row when the raw rows jump ahead to keys 40 and 7, so the next keys
    // have to be 41 and 8. Going by the counters alone would give 2 in both.
    ASSERT_NO_FATAL_FAILURE(
        writeBehindTheStore("INSERT INTO \"RealtimeLessonsGroup\" (Z_PK, Z_ENT) "
                            "VALUES (40, 'RealtimeLessonsGroup');"
                            "INSERT INTO \"AchivementSection\" (Z_PK, Z_ENT) "
                            "VALUES (7, 'AchivementSection');"));
    open();
    EXPECT_EQ(insert("RealtimeLessonsGroup", {{"groupId", 2}})->id().pk, 41);
    EXPECT_EQ(insert("AchivementSection", {})->id().pk, 8);
    // This table never held a row, so it starts at 1 and is not pulled up by the 40 or the 7 of
    // its neighbours.
    EXPECT_EQ(insert("QVSFeed", {})->id().pk, 1);
}

// A store opened without a migration reads its tables' keys before its first insert or save: a
// row written without the counters and deleted first keeps its key taken.
TEST_F(StoreTest, KeysOfRowsDeletedBeforeTheFirstInsertStayTaken) {
    insert("RealtimeLessonsGroup", {{"groupId", 1}});
    ASSERT_TRUE(ctx->save().ok());
    ASSERT_NO_FATAL_FAILURE(
        writeBehindTheStore("INSERT INTO \"RealtimeLessonsGroup\" (Z_PK, Z_ENT, groupId) "
                            "VALUES (40, 'RealtimeLessonsGroup', 2);"));
    open();
    // The row has to be looked up by its key, since it was written outside any context. No insert
    // comes before this deletion, which is the order under test.
    for (const auto& group : fetch(FetchRequest("RealtimeLessonsGroup")))
        if (group->id().pk == 40) ctx->deleteObject(group);
    ASSERT_TRUE(ctx->save().ok());
    EXPECT_EQ(fetch(FetchRequest("RealtimeLessonsGroup")).size(), 1u);
    // The highest row left is the first group's, so 41 shows that key 40 was noted before its row
    // went away.
    EXPECT_EQ(insert("RealtimeLessonsGroup", {{"groupId", 3}})->id().pk, 41);
}

TEST_F(StoreTest, CorruptFileIsItsOwnErrorAndWipingRecovers) {
    ctx.reset();
    db.reset();
    const std::string path = storePath("Broken.sqlite");
    {
        // The inner block closes the stream, so all 4096 bytes are in the file before the store
        // looks at it. They do not begin with SQLite's header, which makes the file no database at
        // all.
        std::ofstream out(path, std::ios::binary);
        out << std::string(4096, 'x');
    }
    auto broken = store::Store::open(workoutModel(), path);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().code(), store::Store::Corrupt);
    EXPECT_FALSE(store::Store::storedVersionHashes(path).ok());

    // The same path is used again after the files are destroyed, so the fresh store below shows
    // that no trace of the damage is left to trip over.
    ASSERT_TRUE(store::Store::destroyFiles(path).ok());
    auto fresh = store::Store::open(workoutModel(), path);
    ASSERT_TRUE(fresh.ok()) << fresh.error().description();
    auto c = store::Context::create(*fresh);
    EXPECT_EQ(*c->count(FetchRequest("FitnessLesson")), 0u);
    c->insert("FitnessLesson");
    EXPECT_TRUE(c->save().ok());
}

// Another connection holding the write lock: a save waits for it; past the wait it fails,
// keeps its changes, and the next save writes them all. Nothing is reported saved that was not.
TEST_F(StoreTest, ASaveWhileAnotherConnectionWritesWaitsOrFailsAndKeepsItsChanges) {
    insert("RealtimeLessonsGroup", {{"groupId", 1}});
    ASSERT_TRUE(ctx->save().ok());
    sqlite3* other = nullptr;
    // This second connection takes the lock with BEGIN IMMEDIATE, which claims the right to write
    // at once and not at the first change, so the lock is surely held when the save begins.
    ASSERT_EQ(sqlite3_open(storePath().c_str(), &other), SQLITE_OK);

    // Released soon after the save starts: the save waits for it and goes through.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The release has to come from another thread because the save blocks this one. Until the
    // join, `other` belongs to that thread.
    std::thread releaser([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    insert("RealtimeLessonsGroup", {{"groupId", 2}});
    EXPECT_TRUE(ctx->save().ok());
    // The join also makes sure the COMMIT has run; otherwise the next BEGIN on the same connection
    // would fail inside the open transaction.
    releaser.join();

    // Held past the wait: the save fails and its changes stay for the next one.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    insert("RealtimeLessonsGroup", {{"groupId", 3}});
    // Nothing releases the lock during this call, since the COMMIT comes only after the checks, so
    // the save has to run out its wait and return.
    auto saved = ctx->save();
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().code(), store::Store::SaveFailed);
    EXPECT_TRUE(ctx->hasChanges());
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(ctx->save().ok());

    // Read back from the file, the count covers all three paths: one group saved freely, one after
    // waiting, and one by the retry after the failed save.
    open();
    EXPECT_EQ(fetch(FetchRequest("RealtimeLessonsGroup")).size(), 3u);
}

namespace {

// A store of the test model holding one group, closed.
void writeStoreWithOneGroup(const std::string& path) {
    // The handles are locals, so returning drops them and closes the file. Callers wrap this in
    // ASSERT_NO_FATAL_FAILURE where they need to stop on failure.
    auto opened = store::Store::open(workoutModel(), path);
    ASSERT_TRUE(opened.ok()) << opened.error().description();
    auto context = store::Context::create(*opened);
    ASSERT_TRUE(context->insert("RealtimeLessonsGroup")->set("groupId", 1).ok());
    ASSERT_TRUE(context->save().ok());
}

// Gives 0 for an empty store and also for one that cannot be opened or counted, so only a nonzero
// expectation proves that the store was read.
std::size_t groupsIn(const std::string& path) {
    auto opened = store::Store::open(workoutModel(), path);
    if (!opened) return 0;
    auto counted = store::Context::create(*opened)->count(FetchRequest("RealtimeLessonsGroup"));
    return counted ? *counted : 0;
}

// lstat looks at the entry itself, so a link counts as S_IFLNK whatever it points to. The result
// is 0 when the entry is absent or cannot be examined.
mode_t entryType(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

}  // namespace

// What lies in a store's place (or its log's) that is no store file of its own: opening says
// Corrupt at once, never waiting on a pipe nor writing through a link; the entry is set aside,
// kept as it was, and a new store opens in its place.
TEST_F(StoreTest, WhatIsNoStoreFileInItsPlaceIsSetAsideAndANewStoreOpens) {
    ctx.reset();
    db.reset();
    using Pipe = std::unique_ptr<testsupport::NamedPipe>;
    const std::string elsewhere = storePath("elsewhere");
    ASSERT_TRUE(std::filesystem::create_directories(elsewhere));
    const std::string outsideStore = elsewhere + "/Outside.sqlite";
    ASSERT_NO_FATAL_FAILURE(writeStoreWithOneGroup(outsideStore));
    // `entry` is a suffix added to the store's path, empty for the main file and "-wal" for its
    // log. `type` has to hold before the opening and again under the name the entry is moved to.
    struct Case {
        const char* name;
        const char* entry;  // which of the store's files it is
        mode_t type;
        // Creates the entry and hands back the pipe behind it, which the loop keeps until the case
        // ends, or null where there is none.
        std::function<Pipe(const std::string& path)> place;
    };
    const Case cases[] = {
        {"named pipe", "", S_IFIFO,
         [](const std::string& path) { return std::make_unique<testsupport::NamedPipe>(path); }},
        {"folder", "", S_IFDIR,
         [](const std::string& path) {
             std::filesystem::create_directories(path + "/inside");
             return Pipe();
         }},
        {"store whose mode keeps the process out", "", S_IFREG,
         [](const std::string& path) {
             writeStoreWithOneGroup(path);
             ::chmod(path.c_str(), 0);
             return Pipe();
         }},
        {"link to a store elsewhere", "", S_IFLNK,
         [&](const std::string& path) {
             std::filesystem::create_symlink(outsideStore, path);
             return Pipe();
         }},
        {"link to a named pipe", "", S_IFLNK,
         [&](const std::string& path) {
             // The pipe lives in the other folder and only the link stands at the store's path, so
             // a check that followed the link would meet the pipe.
             auto pipe = std::make_unique<testsupport::NamedPipe>(elsewhere + "/pipe");
             std::filesystem::create_symlink(pipe->path(), path);
             return pipe;
         }},
        {"named pipe in place of the log", "-wal", S_IFIFO,
         [](const std::string& path) {
             writeStoreWithOneGroup(path);
             // The store's closing may or may not have left a log; remove() accepts a missing
             // file, and the name is then free for the pipe.
             std::filesystem::remove(path + "-wal");
             return std::make_unique<testsupport::NamedPipe>(path + "-wal");
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = storePath("Case" + std::to_string(++n) + ".sqlite");
        // Matters for the store with mode 0, which root could read regardless of its mode. It is
        // in force before the entry is made and lasts for the whole case.
        testsupport::WithoutReadOverride asItsUser;
        Pipe pipe = c.place(path);
        ASSERT_EQ(entryType(path + c.entry), c.type);

        // A plain open only refuses and leaves the entry where it is; moving it is left to
        // openReplacingUnreadable below, which still finds it in place.
        auto refused = store::Store::open(workoutModel(), path);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().code(), store::Store::Corrupt);
        EXPECT_FALSE(store::Store::storedVersionHashes(path).ok());

        auto fresh = store::Store::openReplacingUnreadable(
            std::make_shared<store::Model>(workoutModel()), path);
        ASSERT_TRUE(fresh.ok()) << fresh.error().description();
        const std::string aside = (*fresh)->unreadableMovedTo();
        // rfind with position 0 tests for a prefix: the new name has to be the full old path
        // followed by ".unreadable-" and an ending the test leaves open.
        EXPECT_EQ(aside.rfind(path + ".unreadable-", 0), 0u) << aside;
        // The suffix is kept in the move, so a pipe found at path + "-wal" ends up at aside +
        // "-wal".
        EXPECT_EQ(entryType(aside + c.entry), c.type);
        EXPECT_EQ(entryType(path), S_IFREG);
        auto context = store::Context::create(*fresh);
        // Zero even in the cases where the entry was, or led to, a store with one group: the new
        // store takes over no rows.
        EXPECT_EQ(*context->count(FetchRequest("RealtimeLessonsGroup")), 0u);
        context->insert("RealtimeLessonsGroup");
        EXPECT_TRUE(context->save().ok());
        if (pipe) EXPECT_FALSE(pipe->heldAReader());
        // The mode moved along with the file, so reading has to be allowed again before its one
        // group can be counted.
        if (c.type == S_IFREG) {  // what it held is there to be read again
            ::chmod(aside.c_str(), 0600);
            EXPECT_EQ(groupsIn(aside), 1u);
        }
    }
    EXPECT_EQ(groupsIn(outsideStore), 1u);  // nothing was written through the link
}

// A store that opens needs no new place: nothing is set aside.
TEST_F(StoreTest, AStoreThatOpensIsNotSetAside) {
    insert("RealtimeLessonsGroup", {{"groupId", 1}});
    ASSERT_TRUE(ctx->save().ok());
    ctx.reset();
    db.reset();
    auto opened = store::Store::openReplacingUnreadable(
        std::make_shared<store::Model>(workoutModel()), storePath());
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE((*opened)->unreadableMovedTo().empty());
    // The saved group is still counted, so the store opened is the existing one and not an empty
    // replacement.
    EXPECT_EQ(*store::Context::create(*opened)->count(FetchRequest("RealtimeLessonsGroup")), 1u);
}

// Another user's store, or a store in another user's folder, is neither opened, moved nor
// changed: as root, SQLite would make its log root's, or give it the store's owner.
TEST_F(StoreTest, AnotherUsersStoreOrFolderIsLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give entries to another user";
    insert("RealtimeLessonsGroup", {{"groupId", 1}});
    ASSERT_TRUE(ctx->save().ok());
    ctx.reset();
    db.reset();
    const std::string theirFolder = storePath("their-folder");
    std::filesystem::create_directories(theirFolder);
    const std::string inTheirFolder = theirFolder + "/Workouts.sqlite";
    // Copied only after both handles are gone, because while a store is open some of its saved
    // rows may still lie in the log beside it.
    std::filesystem::copy_file(storePath(), inTheirFolder);
    ASSERT_EQ(::chown(theirFolder.c_str(), 65534, 65534), 0);
    // The order counts: the folder already belongs to the other user in the second case, while the
    // store in it is given away only in the third.
    const struct {
        const char* name;
        std::string path;
        // Empty where the case gives nothing more away than the folder changed above.
        std::string owned;  // what is given to the other user
    } cases[] = {
        {"their store file", storePath(), storePath()},
        {"their folder, a store of ours in it", inTheirFolder, ""},
        {"their folder and store", inTheirFolder, inTheirFolder},
    };
    // One line per entry with its name, owner, inode and size, so that a rename, a new log beside
    // the store, a change of owner or a file swapped for another of the same name makes the text
    // differ.
    auto snapshot = [](const std::string& folder) {
        std::string out;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            struct stat info {};
            ::lstat(entry.path().c_str(), &info);
            out += entry.path().filename().string() + " " + std::to_string(info.st_uid) + " " +
                   std::to_string(info.st_ino) + " " + std::to_string(info.st_size) + "\n";
        }
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.owned.empty()) ASSERT_EQ(::chown(c.owned.c_str(), 65534, 65534), 0);
        const std::string folder = std::filesystem::path(c.path).parent_path().string();
        // Taken after the change of owner, so that this change is part of the state to be kept.
        const std::string before = snapshot(folder);
        auto opened = store::Store::openReplacingUnreadable(
            std::make_shared<store::Model>(workoutModel()), c.path);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().code(), store::Store::NotOwned);
        EXPECT_EQ(snapshot(folder), before);
    }
    ASSERT_EQ(::chown(storePath().c_str(), 0, 0), 0);  // for the fixture's removal
}

// A damaged store beside which lies another user's file (its journal) is not set aside at all:
// the four files are looked at before any moves.
TEST_F(StoreTest, ADamagedStoreWithAnotherUsersFileBesideItMovesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give entries to another user";
    ctx.reset();
    db.reset();
    const std::string path = storePath("Damaged.sqlite");
    // A folder in the main file's place is what makes the store unusable. Our own log beside it
    // could be moved freely, so moving the files one by one until the journal refused would leave
    // the set torn apart.
    std::filesystem::create_directories(path + "/inside");
    { std::ofstream(path + "-wal") << "our log"; }
    { std::ofstream(path + "-journal") << "their journal"; }
    ASSERT_EQ(::chown((path + "-journal").c_str(), 65534, 65534), 0);
    auto opened =
        store::Store::openReplacingUnreadable(std::make_shared<store::Model>(workoutModel()), path);
    EXPECT_FALSE(opened.ok());
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
    EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
    EXPECT_TRUE(std::filesystem::exists(path + "-journal"));
    for (const auto& entry : std::filesystem::directory_iterator(storePath(".")))
        EXPECT_EQ(entry.path().filename().string().find(".unreadable"), std::string::npos)
            << entry.path();
    ASSERT_EQ(::chown((path + "-journal").c_str(), 0, 0), 0);  // for the fixture's removal
}

// Opening a store can create its file but not the folders above it, and asking for the hashes of
// an absent file gives an error, not an empty result.
TEST_F(StoreTest, MissingFolderIsAnError) {
    auto r = store::Store::open(workoutModel(), storePath("no/such/folder/Workouts.sqlite"));
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(store::Store::storedVersionHashes(storePath("absent.sqlite")).ok());
}

TEST_F(StoreTest, WipeLeavesAnEmptyWorkingStore) {
    insert("FitnessLesson", {{"lessonId", "1"}});
    ASSERT_TRUE(ctx->save().ok());
    // The context stays alive across the wipe and is used right after it, so the same `db` and
    // `ctx` have to go on working with whatever file the wipe leaves.
    ASSERT_TRUE(db->wipe().ok());
    EXPECT_EQ(*ctx->count(FetchRequest("FitnessLesson")), 0u);
    insert("FitnessLesson", {{"lessonId", "2"}});
    ASSERT_TRUE(ctx->save().ok());
    open();
    auto all = fetch(FetchRequest("FitnessLesson"));
    // One row with id "2" after reopening shows two things: the wiped lesson did not come back,
    // and the one saved after the wipe went into the file now at the store's path.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->stringValue("lessonId"), "2");
}

// A store that never held a row is already empty: the wipe keeps its file. One whose rows were
// saved, even if deleted since, is replaced.
TEST_F(StoreTest, WipeReplacesTheFileOnlyOfAStoreThatWasWritten) {
    // A second name for the file: the file is kept when the store's name still shares it.
    const std::string link = storePath() + ".link";
    auto kept = [&] {
        struct stat st {};
        ::stat(storePath().c_str(), &st);
        // Two names on the inode mean the store's path still leads to the file that was linked. If
        // the wipe put a new file there, that file has a single name and the count is 1.
        return st.st_nlink == 2;
    };
    struct Case {
        const char* name;
        bool writeRow;
        bool deleteRow;
        bool fileKept;
    };
    // The third case counts zero rows just like the first, so a wipe that decided by counting rows
    // would wrongly keep its file.
    for (const Case& c :
         {Case{"never written", false, false, true}, Case{"holds a row", true, false, false},
          Case{"row saved then deleted", true, true, false}}) {
        SCOPED_TRACE(c.name);
        ctx.reset();
        db.reset();
        // Each case starts from a file of its own, since rows saved in an earlier case would make
        // "never written" untrue.
        ASSERT_TRUE(store::Store::destroyFiles(storePath()).ok());
        open();
        if (c.writeRow) {
            auto lesson = insert("FitnessLesson", {{"lessonId", "1"}});
            ASSERT_TRUE(ctx->save().ok());
            if (c.deleteRow) {
                ctx->deleteObject(lesson);
                ASSERT_TRUE(ctx->save().ok());
            }
        }
        ::unlink(link.c_str());
        // link() fails if the name already exists, hence the unlink before it. It runs after the
        // saves and before the wipe, so it marks the exact file that the wipe may replace.
        ASSERT_EQ(::link(storePath().c_str(), link.c_str()), 0);
        ASSERT_TRUE(db->wipe().ok());
        EXPECT_EQ(kept(), c.fileKept);
        ::unlink(link.c_str());
        EXPECT_EQ(*ctx->count(FetchRequest("FitnessLesson")), 0u);
        insert("FitnessLesson", {{"lessonId", "2"}});
        ASSERT_TRUE(ctx->save().ok());
        EXPECT_EQ(*ctx->count(FetchRequest("FitnessLesson")), 1u);
    }
}

TEST(StoreModelTest, InvalidModelsAreRejected) {
    // Takes the model by value and moves it on into open(), so each model is spent by its check.
    auto check = [](store::Model m) {
        auto r = store::Store::open(std::move(m), storePath("Invalid.sqlite"));
        return r.ok();
    };
    store::Model unknownParent;
    // The parent "B" is never declared in this model.
    unknownParent.entity("A").parent("B");
    EXPECT_FALSE(check(std::move(unknownParent)));
    store::Model badName;
    // Entity names become table names within double quotes, so a quote inside the name would end
    // the identifier early and turn the rest into SQL.
    badName.entity("A\"; DROP").attribute("x", AttributeType::String);
    EXPECT_FALSE(check(std::move(badName)));
    store::Model badDestination;
    badDestination.entity("A").toOne("b", "Nowhere");
    EXPECT_FALSE(check(std::move(badDestination)));
    store::Model clash;
    clash.entity("A").attribute("x", AttributeType::String);
    // "B" inherits "x" as a string from "A" and declares it again as an integer, which leaves one
    // attribute with two types.
    clash.entity("B").parent("A").attribute("x", AttributeType::Integer32);
    EXPECT_FALSE(check(std::move(clash)));
    store::Model badTemplate;
    badTemplate.entity("A");
    // The template itself is plain, but it is to fetch an entity that the model does not have.
    badTemplate.fetchTemplate("t", "Nobody", store::Predicate());
    EXPECT_FALSE(check(std::move(badTemplate)));
    // The valid model goes through the same helper and path, which shows that the refusals above
    // come from the models and not from the place.
    EXPECT_TRUE(check(workoutModel(true)));
}

TEST(StoreModelTest, VersionHashesFollowTheShapeOnly) {
    auto v1 = workoutModel();
    auto v2 = workoutModel(true);
    ASSERT_TRUE(v1.validate().ok());
    ASSERT_TRUE(v2.validate().ok());
    EXPECT_EQ(v1.versionHash("FitnessLesson"), v2.versionHash("FitnessLesson"));
    EXPECT_NE(v1.versionHash("RealtimeLessonsGroup"), v2.versionHash("RealtimeLessonsGroup"));
    // Two entities of one model also differ from each other, so a hash tells more than the model's
    // version.
    EXPECT_NE(v1.versionHash("Lesson"), v1.versionHash("FitnessLesson"));
    // An unknown entity gives an empty string and no error, so callers have to tell that apart
    // from a real hash.
    EXPECT_EQ(v1.versionHash("Nobody"), "");
}

TEST_F(StoreTest, ReadOnlyStoreReadsWithoutWriting) {
    auto group = insert("RealtimeLessonsGroup", {{"groupId", 4}, {"title", "Abs"}});
    ASSERT_TRUE(ctx->save().ok());
    auto hashesBefore = store::Store::storedVersionHashes(storePath());
    ctx.reset();
    db.reset();

    // A newer model cannot migrate a read-only file: it does not open.
    auto newer =
        store::Store::openReadOnly(std::make_shared<store::Model>(workoutModel(true)), storePath());
    ASSERT_FALSE(newer.ok());
    EXPECT_EQ(newer.error().code(), store::Store::OpenFailed);

    auto opened =
        store::Store::openReadOnly(std::make_shared<store::Model>(workoutModel()), storePath());
    ASSERT_TRUE(opened.ok()) << opened.error().description();
    // Set by hand because the fixture's open() opens for writing; with `db` and `ctx` in place,
    // insert() and fetch() work on the read-only store.
    db = *opened;
    EXPECT_TRUE(db->isReadOnly());
    ctx = store::Context::create(db);
    auto groups = fetch(FetchRequest("RealtimeLessonsGroup"));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->stringValue("title"), "Abs");

    // Inserting only changes the context, so it succeeds and even gets a key past the existing
    // row. The refusal comes at save(), the first step that would write.
    auto added = insert("RealtimeLessonsGroup", {{"groupId", 5}});
    EXPECT_GT(added->id().pk, groups[0]->id().pk);
    auto saved = ctx->save();
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().code(), store::Store::SaveFailed);
    EXPECT_FALSE(db->wipe().ok());
    EXPECT_EQ(*store::Store::storedVersionHashes(storePath()), *hashesBefore);

    // Opening for reading must not create a missing file, which the stream check after it
    // confirms.
    EXPECT_FALSE(store::Store::openReadOnly(std::make_shared<store::Model>(workoutModel()),
                                            storePath("Absent.sqlite"))
                     .ok());
    EXPECT_FALSE(std::ifstream(storePath("Absent.sqlite")).good());
}

// A store that cannot be opened for a reason that is not the storage's says what it is, and is no
// NoSpace; a deep path opens as far as SQLite takes one.
TEST_F(StoreTest, AStoreThatCannotBeOpenedSaysWhy) {
    ctx.reset();
    db.reset();
    namespace fs = std::filesystem;
    const std::string root = storePath("why-not");
    fs::create_directories(root);
    // Near SQLite's own 512 bytes, and past them.
    std::string deep = root, tooDeep = root;
    while (deep.size() < 440) deep += "/" + std::string(20, 'd');
    while (tooDeep.size() < 900) tooDeep += "/" + std::string(100, 'd');
    // Each step adds 21 characters, so `deep` ends between 440 and 460, provided the root is
    // shorter than that. With the 16 of "/Workouts.sqlite" it reaches 476 at most, which leaves
    // room below 512 for a suffix such as "-journal".
    fs::create_directories(deep);
    // Steps of 101 end between 900 and 1000 characters, past SQLite's limit though the system can
    // still create the folders.
    fs::create_directories(tooDeep);
    fs::create_directories(root + "/real");
    fs::create_directory_symlink(root + "/real", root + "/linked");
    fs::create_directories(root + "/closed");
    // Only the length of this path matters; its folders are never created.
    std::string tooLong = root;
    while (tooLong.size() < PATH_MAX) tooLong += "/" + std::string(200, 'p');

    testsupport::WithoutReadOverride asAnyUser;  // root writes in a folder of any mode
    // Mode 0500 lets the owner list and enter the folder but create nothing in it. It is set last,
    // once all the folders exist.
    fs::permissions(root + "/closed", fs::perms(0500));
    const struct {
        const char* name;
        std::string path;
        // Otherwise a piece of text that the error's description has to contain.
        const char* says;  // empty: opens
    } cases[] = {
        {"a deep path", deep + "/Workouts.sqlite", ""},
        {"a link in its path", root + "/linked/Workouts.sqlite", "a link stands in its path"},
        {"a folder it cannot write", root + "/closed/Workouts.sqlite", "cannot be written"},
        {"a path longer than SQLite takes", tooDeep + "/Workouts.sqlite",
         "longer than the database"},
        {"a path past the system's length", tooLong + "/Workouts.sqlite", "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = store::Store::open(workoutModel(), c.path);
        // The case that opens must also save, because the files SQLite keeps beside the store have
        // longer names than the store itself and could pass the limit first.
        if (!*c.says) {
            ASSERT_TRUE(opened.ok()) << opened.error().description();
            auto context = store::Context::create(*opened);
            context->insert("RealtimeLessonsGroup");
            EXPECT_TRUE(context->save().ok());
            continue;
        }
        ASSERT_FALSE(opened.ok());
        // The refused cases share one code, so only the description tells their causes apart.
        EXPECT_EQ(opened.error().code(), store::Store::OpenFailed);
        EXPECT_NE(opened.error().description().find(c.says), std::string::npos)
            << opened.error().description();
    }
    fs::permissions(root + "/closed", fs::perms(0700));
}
