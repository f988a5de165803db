/*
 * Checks that the kept list of workout tiles survives being written and read, and that damaged or
 * unsuitable content is refused as a whole. Some tests work on text alone through parse; others go
 * through the file, to see what a failed write leaves behind.
 */
#include <gtest/gtest.h>

#include "app/core/KeptFile.h"
#include "app/workouts/KeptWorkoutList.h"
#include "app/workouts/WorkoutInfo.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "support/HostileNumbers.h"

namespace {
// The first two titles hold markup and both kinds of quotes, so escaping is put to the test. The
// last entry has neither title nor picture, which is accepted for the more-apps id although other
// tiles need both.
const std::vector<KeptWorkout> kTwoAndMoreApps = {
    {1, "<span class='bigger'>7</span>-minute workout", "1"},
    {2, "Light \"and\" easy", "2"},
    {WorkoutInfo::kMoreAppsId, {}, {}},
};
}  // namespace

TEST(KeptWorkoutList, TextReadsBackAndWhatIsNoListIsRefused) {
    auto again = KeptWorkoutList::parse(KeptWorkoutList::text(kTwoAndMoreApps));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, kTwoAndMoreApps);
    // An empty list is a valid result and not the same as a refusal, which gives no value.
    EXPECT_EQ(KeptWorkoutList::parse(R"({"workouts":[]})"), std::vector<KeptWorkout>{});

    const std::string many = [] {
        std::string text = R"({"workouts":[)";
        // The loop includes its upper limit, so the text holds one tile more than allowed.
        for (std::size_t i = 0; i <= KeptWorkoutList::kMaxWorkouts; ++i)
            text += (i ? "," : "") + std::string(R"({"id":99})");
        return text + "]}";
    }();
    // Ids must be positive numbers that fit 32 bits; 4294967296 is the first that does not, and
    // cut to 32 bits it would turn into 0.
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
    // The picture "own/3" contains a slash, so the list cannot be kept. The older file must go
    // too, or the next read would return tiles that are out of date.
    EXPECT_FALSE(KeptWorkoutList::write({{3, "t", "own/3"}}).ok());
    EXPECT_FALSE(base::files::exists(KeptWorkoutList::path()));
    EXPECT_FALSE(KeptWorkoutList::read());
}

// A number anywhere in the kept file, as a hostile or damaged file holds it: the list reads as
// written or the file is refused, and the launch that reads it goes on.
TEST(KeptWorkoutList, AnyNumberInTheFileReadsOrRefusesIt) {
    for (const auto& number : testing_support::hostileNumbers()) {
        SCOPED_TRACE(number.text.substr(0, 60));
        // The number sits in two fields the list does not use, one inside a tile and one at the
        // top. A readable number changes nothing; an unreadable one refuses the whole file.
        const std::string text = R"({"workouts":[{"id":1,"title":"t","picture":"1","seen":)" +
                                 number.text + R"(}],"version":)" + number.text + "}";
        ASSERT_TRUE(keptfile::write(KeptWorkoutList::path(), text).ok());
        auto list = KeptWorkoutList::read();
        if (number.value)
            EXPECT_EQ(list, (std::vector<KeptWorkout>{{1, "t", "1"}}));
        else
            EXPECT_FALSE(list);
    }
}

// The list removes only its own file: a folder in its place, with what it holds, stays.
TEST(KeptWorkoutList, AListThatCannotBeKeptLeavesAFolderInItsPlace) {
    // The file inside shows whether the clean-up removed the folder's contents.
    const std::string inside = base::files::join(KeptWorkoutList::path(), "kept.txt");
    ASSERT_TRUE(base::files::createDirectories(KeptWorkoutList::path()).ok());
    ASSERT_TRUE(base::writeFileAtomically(inside, std::string_view("kept")).ok());
    EXPECT_FALSE(KeptWorkoutList::write({{3, "t", "own/3"}}).ok());
    EXPECT_TRUE(base::files::isDirectory(KeptWorkoutList::path()));
    EXPECT_EQ(base::readTextFile(inside).valueOr(""), "kept");
}
