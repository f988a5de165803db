// End to end: people in the real corvana binary against the social and CRM peers: find friends,
// the feed's filter closed without a choice, and the notifications; a people list's row after an
// unfollow on a profile; a comment written and then deleted by a swipe. (A Popular photo's author
// followed from the detail is DetailEndToEnd's.)
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::tail;

class PeopleEndToEnd : public ::testing::Test {
  protected:
    // Runs the script against fresh peers; check with ASSERT_NO_FATAL_FAILURE.
    void run(const char* script) {
        const fs::path home = std::getenv("CORVANA_HOME");
        ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
        app.environment = peers.environment;
        ASSERT_NO_FATAL_FAILURE(app.run(home, script));
        social = readFile(peers.socialLog);
    }

    // Each route in the social peer's log, after the one before it.
    void expectInOrder(std::initializer_list<const char*> routes) const {
        std::size_t at = 0;
        for (const char* route : routes) {
            const auto found = social.find(route, at);
            EXPECT_NE(found, std::string::npos) << route << "\n" << tail(social, 4000);
            if (found != std::string::npos) at = found;
        }
    }

    testsupport::CrmPeers peers;
    testsupport::ScriptRun app;
    std::string social;
};

TEST_F(PeopleEndToEnd, FindFriendsUnfollowAndNotificationsRead) {
    ASSERT_NO_FATAL_FAILURE(run("people_friends.script"));
    const std::string& transcript = app.transcript;
    const auto searched = transcript.find("> return searchBar");
    ASSERT_NE(searched, std::string::npos);
    EXPECT_NE(transcript.find("Bo Park", searched), std::string::npos);
    // Back on the feed after the notifications, the badge shows no count.
    const auto left = transcript.rfind("> back");
    ASSERT_NE(left, std::string::npos);
    const auto badge = transcript.find("Button 'notificationsButton'", left);
    ASSERT_NE(badge, std::string::npos) << tail(transcript, 4000);
    const std::string line = transcript.substr(badge, transcript.find('\n', badge) - badge);
    EXPECT_EQ(line.find("title="), std::string::npos) << line;
    expectInOrder({"user/notifications", "user/search", "user/2/unfollow", "user/2/info"});

    // A touch outside the filter's rows closed it: find friends, the row chosen last, did not
    // open again.
    const auto outside = transcript.find("> tap addPhotoButton");
    ASSERT_NE(outside, std::string::npos);
    const auto next = transcript.find("> tap notificationsButton", outside);
    ASSERT_NE(next, std::string::npos);
    EXPECT_EQ(transcript.substr(outside, next - outside).find("searchBar"), std::string::npos)
        << transcript.substr(outside, next - outside);
}

TEST_F(PeopleEndToEnd, ListRowFollowsAnUnfollowOnTheProfile) {
    ASSERT_NO_FATAL_FAILURE(run("people_following.script"));
    const std::string& transcript = app.transcript;
    // Back on the list, Ann's row never showed the unfollow it had before.
    const auto back = transcript.rfind("> back");
    ASSERT_NE(back, std::string::npos);
    const auto tapped = transcript.find("> tap Follow", back);
    ASSERT_NE(tapped, std::string::npos);
    const std::string shown = transcript.substr(back, tapped - back);
    EXPECT_EQ(shown.find("'followButton' (228,0 84x54) title=\"Unfollow\""), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("'followButton' (228,0 84x54) title=\"Follow\""), std::string::npos)
        << shown;
    // The row's tap followed her again.
    expectInOrder({"user/2/following", "user/1/unfollow", "user/1/follow"});
}

TEST_F(PeopleEndToEnd, CommentWrittenAndDeletedBySwipe) {
    ASSERT_NO_FATAL_FAILURE(run("people_comment.script"));
    expectInOrder({"object/101/comment", "object/101/comment/900/delete"});
}

}  // namespace
