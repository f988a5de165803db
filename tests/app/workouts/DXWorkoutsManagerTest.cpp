#include <gtest/gtest.h>

#include "WorkoutPackages.h"
#include "app/achievements/AchivementInitialization.h"
#include "app/core/AppSettings.h"
#include "app/core/DXQVCManager.h"
#include "app/core/Model.h"
#include "app/core/RealtimeLessonsGroup.h"
#include "app/workouts/DXWorkoutsManager.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"

namespace {
class CountingDelegate : public DXWorkoutsManagerDelegate {
  public:
    explicit CountingDelegate(bool answers) : answers_(answers) {}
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
        AppSettings::setCurrentLanguage("en_US");
        base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
    }
    static void packages(const std::vector<std::string>& ids) {
        workouttest::installWorkoutPackages(ids);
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
    packages({"3", "100", "1", "99"});
    DXWorkoutsManager::shared()->updateWorkoutsToShow();
    const auto& list = DXWorkoutsManager::shared()->workoutsToShow();
    EXPECT_EQ(list[0]->title(), "7-minute workout");
    EXPECT_EQ(list[2]->title(), "More from Nevoria");
    EXPECT_EQ(list[3]->previewImageId(), "100");
    EXPECT_FALSE(list[3]->realtimeLessonsGroup());
}

TEST_F(Catalogue, RebuiltAfterTheDatabaseOnLanguageChangeAndOnSettingsUpdate) {
    packages({"1", "100"});
    base::RunLoop::main().runPending();  // the set-up pass's notices
    auto catalogue = DXWorkoutsManager::shared();
    auto delegate = std::make_shared<CountingDelegate>(true);
    catalogue->setDelegate(delegate);
    auto held = catalogue->workoutsToShow()[0];

    AppSettings::setCurrentLanguage("it_IT");
    base::NotificationCenter::defaultCenter().post(kDXLanguageChangedNotification);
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
    ASSERT_EQ(shown(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(list[0]->title(), RealtimeLessonsGroup::lessonsGroupByGroupId(1).title());
    EXPECT_FALSE(RealtimeLessonsGroup::lessonsGroupByGroupId(0));
}
