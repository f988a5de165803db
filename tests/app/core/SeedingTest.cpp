/*
 * Fills the workout catalogue in the ways the app does (a language change, a new app version, the
 * check at launch) and compares the outcome, mostly as text from snapshot(). A second group of
 * tests puts damaged, unreadable or locked entries in the store's place and checks whether
 * WorkoutDatabase waits, or moves them aside and opens a new store. The tests that post a trigger
 * call Model::instance() first, so that its observers exist by then. Settings, the shared database
 * and the store file are the state they work on.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "app/core/AppSettings.h"
#include "app/core/CoreDataInitializer.h"
#include "app/core/CorvanaModel.h"
#include "app/core/FitnessLesson.h"
#include "app/core/Model.h"
#include "app/core/RealtimeLesson.h"
#include "app/core/RealtimeLessonInfo.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/TableLesson.h"
#include "app/core/WorkoutDatabase.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/store/Context.h"
#include "platform/store/Store.h"
#include "support/NamedPipe.h"
#include "support/WithoutReadOverride.h"

namespace {
// The notification carries no language, so the key has to be stored before the post: what runs on
// the post can learn the new language from the settings only.
void changeLanguage(const char* key) {
    AppSettings::setCurrentLanguage(key);
    base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
}

// Everything the seeding made, as text, for comparing two fills.
std::string snapshot() {
    // One line per object, sorted at the end, so that two fills compare equal whatever order the
    // store returns its objects in. A doubled object gives a doubled line and so shows up as a
    // difference.
    std::vector<std::string> lines;
    for (auto& l : FitnessLesson::allObjects())
        lines.push_back(l.lessonId() + "|" + l.title() + "|" + std::to_string(l.videoId()) + "|" +
                        l.realtimeLesson().id());
    for (auto& t : TableLesson::allObjects())
        lines.push_back(t.lessonId() + "|" + t.lessonTitle() + "|" + t.category());
    for (auto& g : RealtimeLessonsGroup::allObjects()) {
        std::string s = std::to_string(g.groupId()) + "|" + g.title();
        // The lesson ids stay in the group's own order inside the line, for example "1|title;1;2",
        // so a changed order of steps is noticed although the lines themselves are sorted.
        for (auto& lesson : g.fitnessLessons()) s += ";" + lesson.lessonId();
        lines.push_back(s);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
}
}  // namespace

TEST(Seeding, LanguageNotificationFillsInTheStoredLanguage) {
    Model::instance();
    changeLanguage("de_DE");
    EXPECT_TRUE(AppSettings::dataImported());
    auto jacks = FitnessLesson::fitnessLessonById("1");
    ASSERT_TRUE(jacks);
    EXPECT_EQ(jacks.title(), "Hampelmann");
    EXPECT_EQ(jacks.timeInSeconds(), 30);
    EXPECT_EQ(TableLesson::tableLessonById("n12").lessonTitle(), "Seitstütz");
    auto classic = RealtimeLessonsGroup::lessonsGroupByGroupId(1);
    ASSERT_TRUE(classic);
    EXPECT_EQ(classic.title(), "7-Minuten-Training");
    auto steps = classic.fitnessLessons();
    // Thirteen steps for a workout whose twelfth exercise has two sides: index 11 holds "12a" and
    // index 12 holds "12b", the one with the flipped icon.
    ASSERT_EQ(steps.size(), 13u);
    EXPECT_EQ(steps.front().lessonId(), "1");
    EXPECT_EQ(steps[11].lessonId(), "12a");
    EXPECT_EQ(steps[12].lessonId(), "12b");
    EXPECT_TRUE(steps[12].iconFlip());
    EXPECT_EQ(RealtimeLessonsGroup::lessonsGroupByGroupId(2).fitnessLessons()[0].lessonId(), "1l");

    changeLanguage("sp_SP");
    EXPECT_EQ(FitnessLesson::fitnessLessonById("1").title(), "Saltos de tijera");
    EXPECT_EQ(RealtimeLessonsGroup::lessonsGroupByGroupId(1).title(), "Entrenamiento de 7 minutos");
}

TEST(Seeding, FirstLaunchFillsTwiceAndEndsAsOneFill) {
    Model::instance();
    changeLanguage("ru_RU");
    std::string once = snapshot();
    AppSettings::setAppVersion("1.0");  // the version trigger: migrate, then reset
    EXPECT_EQ(snapshot(), once);
    EXPECT_EQ(FitnessLesson::allObjects().size(), FitnessLesson::fitnessLessonsWithIds().size());
    EXPECT_EQ(FitnessLesson::fitnessLessonById("3").title(), "Отжимания");
    changeLanguage("ru_RU");  // the same language again still rebuilds, to the same content
    EXPECT_EQ(snapshot(), once);
}

// Writes past `bytes` fail in this process while it lives, as on a full disk.
class FileSizeLimit {
  public:
    // Ignoring SIGXFSZ matters because its default action ends the process; with it ignored, a
    // write beyond the limit returns an error that the code under test can handle. The limit holds
    // for the size of each file, not for their sum.
    explicit FileSizeLimit(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // The copy keeps the old hard limit and lowers the soft one alone. A process without
        // privileges may raise its soft limit again up to the hard one, which the destructor
        // relies on.
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

  private:
    rlimit old_{};
};

TEST(Seeding, AFillThatCannotBeSavedIsNotMarkedDoneAndTheNextLaunchFillsAgain) {
    Model::instance();
    // Opens the store before the limit is in force, so that what fails below is the saving of the
    // fill and not the creation of the file.
    ASSERT_TRUE(WorkoutDatabase::shared()->managedObjectContext());
    // The language is stored here without changeLanguage(), because the post has to happen inside
    // the block below, while files cannot grow past 16384 bytes.
    AppSettings::setCurrentLanguage("en_US");
    {
        FileSizeLimit full(16 * 1024);
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    }
    // The mark has to stand for a catalogue that was saved, not for a fill that was tried.
    EXPECT_FALSE(AppSettings::dataImported());

    EXPECT_TRUE(Model::instance()->seedCatalogueIfMissing());  // the next launch, with room
    EXPECT_TRUE(AppSettings::dataImported());
    EXPECT_TRUE(RealtimeLessonsGroup::lessonsGroupByGroupId(1));
    EXPECT_EQ(FitnessLesson::fitnessLessonById("1").title(), "Jumping jacks");
}

TEST(Seeding, AStoreThatLostItsCatalogueIsFilledAgainAtLaunch) {
    Model::instance();
    changeLanguage("en_US");
    std::string once = snapshot();
    WorkoutDatabase::shared()->clearAllData();  // as after a damaged store was set aside
    // Shows that the clearing really took the catalogue away, so that the true returned below
    // comes from a new fill and not from a catalogue that was still there.
    EXPECT_FALSE(CoreDataInitializer::hasPackagedData());

    EXPECT_TRUE(Model::instance()->seedCatalogueIfMissing());
    EXPECT_TRUE(AppSettings::dataImported());
    EXPECT_EQ(snapshot(), once);
}

TEST(Seeding, MissingExerciseFileLeavesTablesWithoutIconsAndSlotsEmpty) {
    // No exercise or table file exists for this key. The initializer is called directly, and the
    // workouts are still made: they come without the exercises their slots refer to.
    AppSettings::setCurrentLanguage("xx_XX");
    CoreDataInitializer::initializeCoreData();
    EXPECT_TRUE(FitnessLesson::allObjects().empty());
    EXPECT_TRUE(TableLesson::allObjects().empty());  // no table file for that key either
    auto classic = RealtimeLessonsGroup::lessonsGroupByGroupId(1);
    ASSERT_TRUE(classic);
    for (auto& slot : classic.sortedRealtimeItems()) EXPECT_FALSE(slot.realtimeLesson());
}

TEST(WorkoutStore, FirstUseCreatesTheFileInTheHiddenFolder) {
    auto app = WorkoutDatabase::shared();
    ASSERT_TRUE(app->managedObjectContext());
    EXPECT_TRUE(
        base::files::exists(base::files::libraryPath() + "/Private Documents/Corvana.sqlite"));
}

namespace {
std::string storeFolder() {
    return base::files::libraryPath() + "/Private Documents";
}

std::vector<std::string> asideNames() {
    std::vector<std::string> names;
    // SQLite may keep "-wal" and "-shm" files beside a store, and they are moved under the same
    // prefix. Leaving them out makes one moved store count as one name.
    for (const auto& name : base::files::list(storeFolder()))
        if (name.find("Corvana.sqlite.unreadable-") == 0 &&
            name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
            names.push_back(name);
    return names;
}
}  // namespace

TEST(WorkoutStore, ADamagedFileIsMovedAsideEachTimeUnderItsOwnName) {
    ASSERT_TRUE(base::files::createDirectories(storeFolder()).ok());
    // Twice in the same second: the second move must not overwrite the first.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // In round 2 this overwrites the good store that the database of round 1 made in the same
        // place, so there is again a damaged file to move.
        std::ofstream(storeFolder() + "/Corvana.sqlite", std::ios::trunc)
            << "this is not a database, just some bytes that SQLite refuses";
        auto database = std::make_shared<WorkoutDatabase>();
        ASSERT_TRUE(database->managedObjectContext());
        EXPECT_EQ(asideNames().size(), std::size_t(round));
    }
    auto names = asideNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
}

// What lies in the store's place and cannot be opened is set aside as a damaged file is, and the
// database opens anew: the workouts can be filled in again and saved.
TEST(WorkoutStore, AnEntryThatCannotBeOpenedIsMovedAsideAndANewStoreOpens) {
    using Pipe = std::unique_ptr<testsupport::NamedPipe>;
    // place puts the entry at the store's path and may return a pipe, which the caller keeps alive
    // during the opening. kept looks at the entry after the move and tells whether it is still
    // what was placed.
    struct Case {
        const char* name;
        std::function<Pipe(const std::string& path)> place;
        bool (*kept)(const std::string& aside);
    };
    const Case cases[] = {
        {"named pipe",
         [](const std::string& path) { return std::make_unique<testsupport::NamedPipe>(path); },
         [](const std::string& aside) {
             // lstat looks at the entry without opening it; opening a pipe for reading would wait
             // for a writer.
             struct stat info {};
             return ::lstat(aside.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
         }},
        {"folder",
         [](const std::string& path) {
             (void)base::files::createDirectories(path);
             std::ofstream(path + "/note.txt") << "kept";
             return Pipe();
         },
         [](const std::string& aside) { return base::files::exists(aside + "/note.txt"); }},
        {"file without permission",
         [](const std::string& path) {
             // A real store with one saved lesson, so that the check after the move can prove that
             // the data survived. The database has to be the shared one before createObject() is
             // called, since the new object goes into the shared database.
             auto database = std::make_shared<WorkoutDatabase>();
             WorkoutDatabase::setShared(database);
             FitnessLesson::createObject().setLessonId("kept");
             database->saveContext();
             WorkoutDatabase::setShared(nullptr);
             ::chmod(path.c_str(), 0);
             return Pipe();
         },
         [](const std::string& aside) {
             ::chmod(aside.c_str(), 0600);
             // With its permissions back, the moved file must open as a store of the same model
             // and still hold the one lesson.
             auto stored = store::Store::open(makeCorvanaModel(), aside);
             return stored.ok() && *store::Context::create(*stored)->count(
                                       store::FetchRequest("FitnessLesson")) == 1u;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(base::files::removeAll(storeFolder()).ok());
        ASSERT_TRUE(base::files::createDirectories(storeFolder()).ok());
        const std::string path = storeFolder() + "/Corvana.sqlite";
        // Root may read a file of mode 0 in spite of its permissions, and then the last case would
        // find a store that opens normally.
        testsupport::WithoutReadOverride asItsUser;
        Pipe pipe = c.place(path);

        auto database = std::make_shared<WorkoutDatabase>();
        WorkoutDatabase::setShared(database);
        ASSERT_TRUE(database->managedObjectContext());
        EXPECT_FALSE(database->writesFailing());
        EXPECT_TRUE(database->unreadableStoreSetAside());
        auto names = asideNames();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(c.kept(storeFolder() + "/" + names.front()));
        // The new store starts empty: the lesson saved in the old one is in the file set aside and
        // not carried over.
        EXPECT_FALSE(FitnessLesson::fitnessLessonById("kept"));
        FitnessLesson::createObject().setLessonId("new");
        EXPECT_TRUE(database->saveContext());
        // A blocking open of a pipe for reading hangs until a writer comes, so the database has to
        // turn the pipe away without having become its reader.
        if (pipe) EXPECT_FALSE(pipe->heldAReader());
        WorkoutDatabase::setShared(nullptr);
    }
}

TEST(WorkoutStore, ABrieflyLockedStoreIsWaitedForNotMovedAside) {
    {
        // The block gives up this database before the second connection asks for its lock, so the
        // two do not get in each other's way.
        auto first = std::make_shared<WorkoutDatabase>();
        WorkoutDatabase::setShared(first);
        ASSERT_TRUE(first->managedObjectContext());
        auto lesson = FitnessLesson::createObject();
        lesson.setLessonId("kept");
        first->saveContext();
        WorkoutDatabase::setShared(nullptr);
    }
    // Another process's connection holds the write lock for a moment.
    SQLite::Database other(storeFolder() + "/Corvana.sqlite", SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("COMMIT");
    });
    auto database = std::make_shared<WorkoutDatabase>();
    WorkoutDatabase::setShared(database);
    // The result is stored and the thread joined before the ASSERT. An ASSERT that fails returns
    // at once, and destroying a thread that is still joinable ends the whole process.
    bool opened = bool(database->managedObjectContext());
    release.join();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(asideNames().empty());
    EXPECT_TRUE(FitnessLesson::fitnessLessonById("kept"));
}

TEST(WorkoutStore, ClearOfAnEmptyEntitySucceedsAndDeleteOfNothingIsIgnored) {
    EXPECT_TRUE(FitnessLesson::clearAllLessons());
    // An empty handle stands for no object; deleting it must leave the context without changes to
    // save.
    CrManagedObject::deleteObject(FitnessLesson());
    EXPECT_FALSE(WorkoutDatabase::shared()->managedObjectContext()->hasChanges());
}

TEST(Seeding, ARefillWaitsForAnotherConnectionsWriteLock) {
    Model::instance();
    changeLanguage("en_US");
    std::string once = snapshot();
    WorkoutDatabase::shared()->clearAllData();
    EXPECT_FALSE(CoreDataInitializer::hasPackagedData());  // reads: none may stay open

    // Another process's connection holds the write lock for 4 s; readers still get through.
    SQLite::Database other(storeFolder() + "/Corvana.sqlite", SQLite::OPEN_READWRITE);
    // IMMEDIATE takes the write lock at once instead of at the first write, so the refill is
    // certain to meet it.
    other.exec("BEGIN IMMEDIATE");
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::seconds(4));
        other.exec("COMMIT");
    });
    // Has to outlast the 4 s of the lock instead of giving up; as above, the thread is joined
    // before the result is checked.
    bool filled = Model::instance()->seedCatalogueIfMissing();
    release.join();
    EXPECT_TRUE(filled);
    EXPECT_TRUE(AppSettings::dataImported());
    EXPECT_EQ(RealtimeLessonsGroup::allObjects().size(), 5u);
    EXPECT_EQ(snapshot(), once);
}
