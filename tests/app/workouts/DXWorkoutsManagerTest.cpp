/*
 * Checks how the workout catalogue turns the installed package ids into sorted entries, when it
 * rebuilds them, and how it keeps the list for the next launch. A pass of updateWorkoutsToShow()
 * looks the ids up in the database and saves the result to a file. After a simulated relaunch
 * showKept() can show that file's entries without opening the store, until the next pass reads it.
 * The catalogue and the database are shared objects, so tests that need a fresh launch drop both
 * before they go on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "WorkoutPackages.h"
#include "app/achievements/AchivementInitialization.h"
#include "app/core/AppSettings.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Model.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/WorkoutDatabase.h"
#include "app/workouts/DXWorkoutsManager.h"
#include "app/workouts/KeptWorkoutList.h"
#include "crm/client/QVCBaseManager.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/store/Context.h"

namespace {
// Lets a test tell a file that was left alone from one replaced by a new file at the same path.
// Gives -1 when the path cannot be examined.
std::int64_t inodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? std::int64_t(info.st_ino) : -1;
}

class CountingDelegate : public DXWorkoutsManagerDelegate {
  public:
    explicit CountingDelegate(bool answers) : answers_(answers) {}
    // A false answer means workoutsToShowUpdated() must not be called; the counter would reveal
    // such a call.
    bool respondsToWorkoutsToShowUpdated() const override { return answers_; }
    void workoutsToShowUpdated() override { ++calls; }
    int calls = 0;

  private:
    bool answers_;
};

// A catalogue over the packaged database in English, with the given package ids.
class Catalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        AchivementInitialization::install();
        Model::instance();
        // The language is set before the notice is posted, so that whoever rebuilds on the notice
        // already reads the new one.
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    }
    static void packages(const std::vector<std::string>& ids) {
        workouttest::installWorkoutPackages(ids);
    }
    // Lists workouts 1, 2 and the more-apps tile, which keeps them.
    static void keepAList() {
        packages({"2", "1", "99"});
        DXWorkoutsManager::shared()->updateWorkoutsToShow();
    }
    // The next launch: a database nobody opened, with the same CRM settings.
    static void nextLaunch() {
        // Only the two shared objects are dropped. The kept list file stays on disk, so
        // KeptWorkoutList::read() still finds it afterwards.
        WorkoutDatabase::setShared(nullptr);
        DXWorkoutsManager::resetShared();
    }
    static std::vector<std::uint32_t> shown() {
        std::vector<std::uint32_t> out;
        for (const auto& w : DXWorkoutsManager::shared()->workoutsToShow())
            out.push_back(w->groupId());
        return out;
    }
};
}  // namespace

TEST_F(Catalogue, EntriesAreSortedByGroupIdAndUnknownIdsSkipped) {
    struct Case {
        std::vector<std::string> ids;
        std::vector<std::uint32_t> shown;
    };
    // The order is numeric: as text, "100" would come before "3". Id 55 has no workout and is left
    // out. An id repeated with quotation marks around it still counts as 2, and repeated ids are
    // not merged. No ids give an empty list.
    const Case cases[] = {
        {{"3", "100", "1", "99"}, {1, 3, 99, 100}},
        {{"55", "2"}, {2}},
        {{"2", "\"2\""}, {2, 2}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ids));
        packages(c.ids);
        DXWorkoutsManager::shared()->updateWorkoutsToShow();
        EXPECT_EQ(shown(), c.shown);
    }
    // The last case left the catalogue empty, so the first set is installed again for a look at
    // the entries themselves.
    packages({"3", "100", "1", "99"});
    DXWorkoutsManager::shared()->updateWorkoutsToShow();
    const auto& list = DXWorkoutsManager::shared()->workoutsToShow();
    EXPECT_EQ(list[0]->title(), "7-minute workout");
    EXPECT_EQ(list[2]->title(), "More from Nevoria");
    EXPECT_EQ(list[3]->previewImageId(), "100");
    // Tile 100 has a preview image but no stored workout behind it, so asking for its group gives
    // an empty one.
    EXPECT_FALSE(list[3]->realtimeLessonsGroup());
}

TEST_F(Catalogue, RebuiltAfterTheDatabaseOnLanguageChangeAndOnSettingsUpdate) {
    packages({"1", "100"});
    base::RunLoop::main().runPending();  // the set-up pass's notices
    auto catalogue = DXWorkoutsManager::shared();
    auto delegate = std::make_shared<CountingDelegate>(true);
    catalogue->setDelegate(delegate);
    // Held across the language change on purpose, to see what an entry from the old list does
    // after its record has been replaced.
    auto held = catalogue->workoutsToShow()[0];

    AppSettings::setCurrentLanguage("it_IT");
    base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    // One notice leads to one rebuild, and the delegate has heard of it before post() returns, as
    // the run loop has not turned since.
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(catalogue->workoutsToShow()[0]->title(), "Allenamento di 7 minuti");
    EXPECT_EQ(catalogue->workoutsToShow()[1]->title(), "Prossimamente");
    // An entry from before the rebuild finds the new workout instead of a deleted record.
    auto group = held->realtimeLessonsGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(group.title(), "Allenamento di 7 minuti");

    // A settings pass over new records announces itself on the next loop turn.
    packages({"4"});
    base::RunLoop::main().runPending();
    EXPECT_EQ(delegate->calls, 2);
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{4}));
}

TEST_F(Catalogue, DelegateWithoutTheOperationIsNotSentIt) {
    packages({});
    auto delegate = std::make_shared<CountingDelegate>(false);
    DXWorkoutsManager::shared()->setDelegate(delegate);
    // The update still runs and empties the list; only the message to the delegate is held back.
    DXWorkoutsManager::shared()->updateWorkoutsToShow();
    EXPECT_EQ(delegate->calls, 0);
    EXPECT_TRUE(DXWorkoutsManager::shared()->workoutsToShow().empty());
}

TEST_F(Catalogue, AListedIdFindsTheWorkoutALookUpByIdFinds) {
    // A second record with the same groupId, and one with none: the list takes the record the
    // look-up by id takes, and id 0 matches no record without an id.
    auto copy = RealtimeLessonsGroup::createObject();
    copy.setGroupId(1);
    copy.setTitle("A copy");
    auto unnumbered = RealtimeLessonsGroup::createObject();
    unnumbered.setTitle("No id");
    packages({"1", "0"});
    DXWorkoutsManager::shared()->updateWorkoutsToShow();
    const auto& list = DXWorkoutsManager::shared()->workoutsToShow();
    // Two records now carry group id 1, but one listed id gives one entry. Id 0 gives none, even
    // though a record without an id exists.
    ASSERT_EQ(shown(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(list[0]->title(), RealtimeLessonsGroup::lessonsGroupByGroupId(1).title());
    EXPECT_FALSE(RealtimeLessonsGroup::lessonsGroupByGroupId(0));
}

// The tiles read the listed workouts only: a launch with a thousand more stored reads as many
// objects as one without them.
TEST_F(Catalogue, TheTilesReadNoMoreWhateverElseIsStored) {
    std::vector<std::size_t> read;
    // The pass with nothing added sets the baseline, and the second pass must match it with 1000
    // more workouts in the store.
    for (int stored : {0, 1000}) {
        SCOPED_TRACE(stored);
        nextLaunch();
        for (int i = 0; i < stored; ++i) {
            auto group = RealtimeLessonsGroup::createObject();
            // Ids from 5000 up stay clear of the listed ids 1, 2 and 99, so none of these workouts
            // belongs on a tile.
            group.setGroupId(5000 + i);
            group.setTitle("Stored " + std::to_string(i));
        }
        ASSERT_TRUE(WorkoutDatabase::shared()->saveContext());
        // Relaunching after the save leaves the new workouts in the store only. Otherwise the
        // context that created them would already have them registered and hide what the tiles
        // read.
        nextLaunch();
        packages({"2", "1", "99"});
        auto context = WorkoutDatabase::shared()->managedObjectContext();
        // Taken just before the update, so the difference counts only the objects that the update
        // brings into the context.
        const std::size_t before = context->registeredObjectCount();
        DXWorkoutsManager::shared()->updateWorkoutsToShow();
        EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, 99}));
        read.push_back(context->registeredObjectCount() - before);
    }
    EXPECT_EQ(read[0], read[1]);
}

TEST_F(Catalogue, AKeptListShowsWithoutTheStoreUntilARebuildReadsIt) {
    keepAList();
    auto kept = KeptWorkoutList::read();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 3u);
    EXPECT_EQ(kept->front(), (KeptWorkout{1, "7-minute workout", "1"}));
    // The more-apps tile is kept by its id with empty texts, so the title it shows after the
    // relaunch cannot come from the file.
    EXPECT_EQ(kept->back(), (KeptWorkout{WorkoutInfo::kMoreAppsId, {}, {}}));
    const std::int64_t written = inodeOf(KeptWorkoutList::path());

    nextLaunch();
    // The kept entries are handed over before the catalogue is first used in this launch, and no
    // update runs in between.
    DXWorkoutsManager::showKept(*kept);
    auto catalogue = DXWorkoutsManager::shared();
    EXPECT_TRUE(catalogue->showsKeptList());
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, 99}));
    EXPECT_EQ(catalogue->workoutsToShow()[0]->title(), "7-minute workout");
    EXPECT_EQ(catalogue->workoutsToShow()[2]->title(), "More from Nevoria");
    // The settings the CRM posts at its set-up wait for the rebuild.
    base::NotificationCenter::defaultCenter().post(QVCSettingsDidUpdateNotification);
    EXPECT_TRUE(catalogue->showsKeptList());
    // Asking for the shared database does not open its store, so this check does not disturb what
    // it measures.
    EXPECT_FALSE(WorkoutDatabase::shared()->storeOpened());

    // An explicit rebuild ends the kept state: it opens the store and puts entries read from it in
    // place of the kept ones.
    catalogue->updateWorkoutsToShow();
    EXPECT_FALSE(catalogue->showsKeptList());
    EXPECT_TRUE(WorkoutDatabase::shared()->storeOpened());
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, 99}));
    EXPECT_EQ(inodeOf(KeptWorkoutList::path()), written) << "the same list is not written again";
}

TEST_F(Catalogue, AKeptWorkoutFindsItsRecordWhenAskedFor) {
    keepAList();
    nextLaunch();
    DXWorkoutsManager::showKept(*KeptWorkoutList::read());
    // The kept order is 1, 2, 99, so this is workout 2. Taking the entry must leave the store
    // closed; only the request for its group below needs the record.
    auto workout = DXWorkoutsManager::shared()->workoutsToShow()[1];
    EXPECT_FALSE(WorkoutDatabase::shared()->storeOpened());
    auto group = workout->realtimeLessonsGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(group.groupId(), 2);
    // The more-apps tile has no record, kept or not, so its group stays empty even with the
    // database at hand.
    EXPECT_FALSE(DXWorkoutsManager::shared()->workoutsToShow()[2]->realtimeLessonsGroup());
}

TEST_F(Catalogue, AChangedListIsKeptAndAFileThatCannotBeReadIsNoList) {
    keepAList();
    packages({"3"});
    DXWorkoutsManager::shared()->updateWorkoutsToShow();
    auto kept = KeptWorkoutList::read();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->front().groupId, 3u);

    const std::string path = KeptWorkoutList::path();
    // Each maker puts something different at the path: an object where a list belongs, a file one
    // byte over the limit, a directory, and a symbolic link. All of them must read as no list.
    const std::vector<std::pair<const char*, std::function<void()>>> unreadable = {
        {"not a list", [&] { std::ofstream(path) << R"({"workouts":[{"id":0}]})"; }},
        {"past its cap",
         [&] { std::ofstream(path) << std::string(KeptWorkoutList::kMaxBytes + 1, ' '); }},
        {"a folder", [&] { ASSERT_TRUE(base::files::createDirectories(path).ok()); }},
        {"a link", [&] { ASSERT_EQ(::symlink("/etc/hostname", path.c_str()), 0); }},
    };
    for (const auto& [what, make] : unreadable) {
        SCOPED_TRACE(what);
        std::error_code ec;
        // Clears what the previous maker left, since a folder or link still at the path would get
        // in the way of the next one. A link is removed itself, not the file it points to.
        std::filesystem::remove_all(path, ec);
        make();
        EXPECT_FALSE(KeptWorkoutList::read());
    }
    // A rebuild puts a readable list back in place of what was there.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    ASSERT_EQ(::symlink("/etc/hostname", path.c_str()), 0);
    // A new catalogue starts without the entries of the earlier passes, so the update has to build
    // the list and write it again.
    DXWorkoutsManager::resetShared();
    DXWorkoutsManager::shared()->updateWorkoutsToShow();
    // The copy read before the file was spoiled still holds the title of workout 3, which serves
    // as the expected value here.
    EXPECT_EQ(KeptWorkoutList::read(), (std::vector<KeptWorkout>{{3, kept->front().title, "3"}}));
}
