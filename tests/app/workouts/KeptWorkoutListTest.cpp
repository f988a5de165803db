#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "WorkoutPackages.h"
#include "app/achievements/AchivementInitialization.h"
#include "app/core/AppSettings.h"
#include "app/core/Model.h"
#include "app/core/WorkoutDatabase.h"
#include "app/workouts/DXWorkoutsManager.h"
#include "app/workouts/KeptWorkoutList.h"
#include "crm/client/QVCBaseManager.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"

namespace {
const std::vector<KeptWorkout> kTwoAndMoreApps = {
    {1, "<span class='bigger'>7</span>-minute workout", "1"},
    {2, "Light \"and\" easy", "2"},
    {WorkoutInfo::kMoreAppsId, {}, {}},
};

std::int64_t inodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? std::int64_t(info.st_ino) : -1;
}
}  // namespace

TEST(KeptWorkoutList, TextReadsBackAndWhatIsNoListIsRefused) {
    auto again = KeptWorkoutList::parse(KeptWorkoutList::text(kTwoAndMoreApps));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, kTwoAndMoreApps);
    EXPECT_EQ(KeptWorkoutList::parse(R"({"workouts":[]})"), std::vector<KeptWorkout>{});

    const std::string many = [] {
        std::string text = R"({"workouts":[)";
        for (std::size_t i = 0; i <= KeptWorkoutList::kMaxWorkouts; ++i)
            text += (i ? "," : "") + std::string(R"({"id":99})");
        return text + "]}";
    }();
    const std::pair<const char*, std::string> refused[] = {
        {"not JSON", "{"},
        {"no list", R"({"tiles":[]})"},
        {"id 0", R"({"workouts":[{"id":0,"title":"t","picture":"1"}]})"},
        {"negative id", R"({"workouts":[{"id":-1,"title":"t","picture":"1"}]})"},
        {"id past 32 bits", R"({"workouts":[{"id":4294967296,"title":"t","picture":"1"}]})"},
        {"id as text", R"({"workouts":[{"id":"1","title":"t","picture":"1"}]})"},
        {"no title", R"({"workouts":[{"id":1,"picture":"1"}]})"},
        {"no picture", R"({"workouts":[{"id":1,"title":"t"}]})"},
        {"picture with a path", R"({"workouts":[{"id":1,"title":"t","picture":"../x"}]})"},
        {"empty picture", R"({"workouts":[{"id":1,"title":"t","picture":""}]})"},
        {"long title", R"({"workouts":[{"id":1,"picture":"1","title":")" +
                           std::string(KeptWorkoutList::kMaxTitleBytes + 1, 'x') + "\"}]}"},
        {"too many tiles", many},
    };
    for (const auto& [what, text] : refused) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(KeptWorkoutList::parse(text));
    }
}

TEST(KeptWorkoutList, AListThatCannotBeKeptRemovesTheOlderOne) {
    ASSERT_TRUE(KeptWorkoutList::write(kTwoAndMoreApps).ok());
    EXPECT_EQ(KeptWorkoutList::read(), kTwoAndMoreApps);
    EXPECT_FALSE(KeptWorkoutList::write({{3, "t", "own/3"}}).ok());
    EXPECT_FALSE(base::files::exists(KeptWorkoutList::path()));
    EXPECT_FALSE(KeptWorkoutList::read());
}

namespace {
// The catalogue of the packaged database in English; "the next launch" is a fresh database
// that nobody opened, with the same CRM settings.
class KeptCatalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        AchivementInitialization::install();
        Model::instance();
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
        workouttest::installWorkoutPackages({"2", "1", "99"});
        DXWorkoutsManager::shared()->updateWorkoutsToShow();
    }
    static void nextLaunch() {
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

TEST_F(KeptCatalogue, ShowsTheListWithoutTheStoreUntilARebuildReadsIt) {
    auto kept = KeptWorkoutList::read();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 3u);
    EXPECT_EQ(kept->front(), (KeptWorkout{1, "7-minute workout", "1"}));
    EXPECT_EQ(kept->back(), (KeptWorkout{WorkoutInfo::kMoreAppsId, {}, {}}));
    const std::int64_t written = inodeOf(KeptWorkoutList::path());

    nextLaunch();
    DXWorkoutsManager::showKept(*kept);
    auto catalogue = DXWorkoutsManager::shared();
    EXPECT_TRUE(catalogue->showsKeptList());
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, 99}));
    EXPECT_EQ(catalogue->workoutsToShow()[0]->title(), "7-minute workout");
    EXPECT_EQ(catalogue->workoutsToShow()[2]->title(), "More from Nevoria");
    // The settings the CRM posts at its set-up wait for the rebuild.
    base::NotificationCenter::defaultCenter().post(QVCSettingsDidUpdateNotification);
    EXPECT_TRUE(catalogue->showsKeptList());
    EXPECT_FALSE(WorkoutDatabase::shared()->storeOpened());

    catalogue->updateWorkoutsToShow();
    EXPECT_FALSE(catalogue->showsKeptList());
    EXPECT_TRUE(WorkoutDatabase::shared()->storeOpened());
    EXPECT_EQ(shown(), (std::vector<std::uint32_t>{1, 2, 99}));
    EXPECT_EQ(inodeOf(KeptWorkoutList::path()), written) << "the same list is not written again";
}

TEST_F(KeptCatalogue, AKeptWorkoutFindsItsRecordWhenAskedFor) {
    nextLaunch();
    DXWorkoutsManager::showKept(*KeptWorkoutList::read());
    auto workout = DXWorkoutsManager::shared()->workoutsToShow()[1];
    EXPECT_FALSE(WorkoutDatabase::shared()->storeOpened());
    auto group = workout->realtimeLessonsGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(group.groupId(), 2);
    EXPECT_FALSE(DXWorkoutsManager::shared()->workoutsToShow()[2]->realtimeLessonsGroup());
}

TEST_F(KeptCatalogue, AChangedListIsKeptAndAFileThatCannotBeReadIsNoList) {
    workouttest::installWorkoutPackages({"3"});
    DXWorkoutsManager::shared()->updateWorkoutsToShow();
    auto kept = KeptWorkoutList::read();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->front().groupId, 3u);

    const std::string path = KeptWorkoutList::path();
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
        std::filesystem::remove_all(path, ec);
        make();
        EXPECT_FALSE(KeptWorkoutList::read());
    }
    // A rebuild puts a readable list back in place of what was there.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    ASSERT_EQ(::symlink("/etc/hostname", path.c_str()), 0);
    DXWorkoutsManager::resetShared();
    DXWorkoutsManager::shared()->updateWorkoutsToShow();
    EXPECT_EQ(KeptWorkoutList::read(), (std::vector<KeptWorkout>{{3, kept->front().title, "3"}}));
}
