/*
 * Checks how DXQVCURLHandler turns application links into notifications. openURL() posts
 * kDeepLinkOpenWorkout when the path starts with open/workouts and the query gives a usable id,
 * while handleInternalURL() also answers whether the scheme can be opened. The fixture subscribes
 * to that notification and collects the payloads, so tests judge a link by how many posts arrived
 * and which id they carry. The collection has to be cleared between links.
 */
#include <optional>
#include <string>
#include <vector>

#include "app/core/DXQVCURLHandler.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Application.h"

namespace {

// Records every kDeepLinkOpenWorkout post.
class DeepLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        observer = base::NotificationCenter::defaultCenter().addObserver(
            kDeepLinkOpenWorkout,
            [this](const base::Notification& n) { posted.push_back(n.userInfo); });
    }
    // The callback writes through the fixture pointer, so the subscription ends before the fixture
    // is destroyed.
    void TearDown() override { observer.reset(); }

    // Gives no value unless exactly one post arrived, so a link that posts twice fails just like
    // one that posts nothing.
    std::optional<std::int64_t> onlyPostedId() const {
        if (posted.size() != 1) return std::nullopt;
        return posted[0]["workout_id"].getInteger();
    }

    std::vector<base::Value> posted;
    base::Subscription observer;
};

struct LinkCase {
    const char* url;
    std::optional<std::int64_t> workoutId;  // none: nothing is posted
};

TEST_F(DeepLinkTest, OpenURLPostsOnlyForAWellFormedOpenWorkoutsLink) {
    const LinkCase cases[] = {
        {"corvana://x/open/workouts?workout_id=7", 7},
        {"corvana://x/OPEN/Workouts?workout_id=7", 7},
        {"corvana:///open/workouts?workout_id=12#top", 12},
        {"corvana://x/open/workouts?workout_id=-3", -3},
        {"corvana://x/open/workouts/extra?workout_id=5", 5},
        {"corvana://x/open/workouts?workout_id=7&x=1=2", 7},
        {"corvana://x/open/workouts?workout_id=1&workout_id=9", 9},
        {"corvana://x/open/workouts?workout_id=%32%30", 20},
        // the first segment is the action
        {"corvana://x/workouts/open?workout_id=7", std::nullopt},
        {"corvana://x/open/workouts", std::nullopt},
        {"corvana://x/open/workouts?other=1", std::nullopt},
        {"corvana://x/open/settings?workout_id=7", std::nullopt},
        // short paths give no action or no object
        {"corvana://x/open?workout_id=7", std::nullopt},
        {"corvana://x/?workout_id=7", std::nullopt},
        {"corvana://x?workout_id=7", std::nullopt},
        {"corvana://open/workouts?workout_id=7", std::nullopt},
        // ids that are not numbers, or not 32-bit ones
        {"corvana://x/open/workouts?workout_id=abc", std::nullopt},
        {"corvana://x/open/workouts?workout_id=7abc", std::nullopt},
        {"corvana://x/open/workouts?workout_id=", std::nullopt},
        {"corvana://x/open/workouts?workout_id=%20%37", std::nullopt},
        {"corvana://x/open/workouts?workout_id=99999999999", std::nullopt},
        // a value that does not decode drops its pair
        {"corvana://x/open/workouts?workout_id=%zz", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const LinkCase& c : cases) {
        posted.clear();
        DXQVCURLHandler::openURL(c.url);
        SCOPED_TRACE(c.url);
        if (c.workoutId) {
            EXPECT_EQ(onlyPostedId(), c.workoutId);
        } else {
            EXPECT_TRUE(posted.empty());
        }
    }
}

TEST(DXQVCURLHandlerQuery, KeepsWellFormedPairsDecodedWithLaterKeysWinning) {
    // The second a replaces "1"; b has no equals sign and c=2=3 has two, so both are dropped; =4
    // is kept under an empty key. Values are percent-decoded but keys are not, and a plus sign
    // stays a plus. The byte ff is not valid UTF-8, so d disappears.
    DXQVCURLHandler::Params params =
        DXQVCURLHandler::parametersFromQuery("a=1&b&c=2=3&=4&a=%C3%A9t%C3%A9&K%20ey=x+y&d=%ff");
    DXQVCURLHandler::Params expected{{"a", "été"}, {"", "4"}, {"K%20ey", "x+y"}};
    EXPECT_EQ(params, expected);
}

TEST_F(DeepLinkTest, HandleInternalURLAnswersWhetherTheSchemeCanBeOpened) {
    // No application has registered the scheme yet, so the answer is false and the otherwise valid
    // link must post nothing.
    EXPECT_FALSE(DXQVCURLHandler::handleInternalURL("corvana://x/open/workouts?workout_id=7"));
    EXPECT_TRUE(posted.empty());

    // The registered opener just returns true, so the post counted below has to come from the
    // handler itself.
    ui::Application::shared().registerURLScheme("corvana", [](const std::string&) { return true; });
    EXPECT_TRUE(DXQVCURLHandler::handleInternalURL("corvana://x/open/workouts?workout_id=7"));
    EXPECT_EQ(onlyPostedId(), 7);

    posted.clear();
    // taken even though it carries no command
    EXPECT_TRUE(DXQVCURLHandler::handleInternalURL("corvana://x/open"));
    EXPECT_TRUE(posted.empty());
}

}  // namespace
