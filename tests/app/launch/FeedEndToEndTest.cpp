// End to end: the social feed in the real corvana binary against the social and CRM peers:
// signing in, the own feed, Popular and Female, a pull, adding a photo with a comment and the
// upload bar that ends with the new photo in the feed, and a comment written in the feed's
// inline bar; a deleted photo that stays gone after a feed switch; a comment bar that a feed
// switch closes; Popular paged to its end; the feed on a tablet with Popular and a photo's likers;
// the home screen's photo strip opening the feed; the strip's week's top kept across launches.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "app/shell/KeptStripPage.h"
#include "platform/base/Digest.h"
#include "platform/base/Text.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::tail;

// A script run against fresh CRM and social peers; the social peer's log after it.
struct FeedRun {
    void run(const std::string& script, std::vector<std::string> environment = {}) {
        const fs::path home = std::getenv("CORVANA_HOME");
        ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
        app.environment = peers.environment;
        for (auto& e : environment) app.environment.push_back(std::move(e));
        ASSERT_NO_FATAL_FAILURE(app.run(home, script));
        social = readFile(peers.socialLog);
    }
    testsupport::CrmPeers peers;
    testsupport::ScriptRun app;
    std::string social;
};

// The peer's lines for a route, in order.
std::vector<std::string> requestsOf(const std::string& log, const std::string& route) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(route) != std::string::npos) lines.push_back(line);
    return lines;
}

TEST(FeedEndToEnd, OwnFeedFiltersPullAndAddAPhoto) {
    const fs::path home = std::getenv("CORVANA_HOME");
    FeedRun feed;
    ASSERT_NO_FATAL_FAILURE(
        feed.run("feed.script", {testsupport::photoLibrary(home, {{"beach.png", {800, 600}}})}));
    const std::string& transcript = feed.app.transcript;
    const std::string& social = feed.social;

    // Long cells with their pictures on the own feed, thumbnails on Popular with the gender
    // chosen; the pull asked for Popular's Female page once more.
    EXPECT_NE(transcript.find("id=QVSPhotosCollectionCell_identifier"), std::string::npos);
    EXPECT_NE(transcript.find("ImageView [Photo 102] (0,45 320x320) image="), std::string::npos);
    EXPECT_GE(requestsOf(social, "feed/top_week count=15 gender=F").size(), 2u)
        << tail(social, 4000);
    EXPECT_NE(transcript.find("QVSPhotosCollectionCell (0,0 105x105)"), std::string::npos);
    EXPECT_NE(transcript.find("'genderButton' (242,7 70x30) title=\"Women\""), std::string::npos);
    // The bar showed after Share.
    const auto shared = transcript.find("> tap shareButton");
    ASSERT_NE(shared, std::string::npos);
    EXPECT_NE(transcript.find("QVSUploadProgressView 'progressView'", shared), std::string::npos);

    for (const char* route : {"user/feed", "feed/top_week", "object/102/unlike", "object/102/like",
                              "object/upload", "object/add", "/comment"})
        EXPECT_NE(social.find(route), std::string::npos) << route << "\n" << tail(social, 4000);
    EXPECT_LT(social.find("object/upload"), social.find("object/add"));

    // Times count from when the peer started: Ann's photo of an hour ago, not weeks ago.
    EXPECT_NE(transcript.find("text=\"1h\""), std::string::npos);
    for (const char* weeks : {"text=\"47w\"", "text=\"48w\""})
        EXPECT_EQ(transcript.find(weeks), std::string::npos) << weeks;

    // The inline bar's comment on photo 102 reached the peer, the share's went to the new photo.
    EXPECT_NE(social.find("object/102/comment"), std::string::npos) << tail(social, 4000);
    EXPECT_NE(social.find("/comment", social.find("object/add")), std::string::npos);
}

TEST(FeedEndToEnd, ADeletedPhotoStaysGoneAfterAFeedSwitch) {
    FeedRun feed;
    ASSERT_NO_FATAL_FAILURE(feed.run("feed_delete.script"));
    const std::string& transcript = feed.app.transcript;
    // Once gone from the feed, photo 101 is shown by neither Popular nor the own feed's stored
    // page, which shows at once on the way back.
    const auto gone = transcript.find("> until 120 gone Photo 101");
    ASSERT_NE(gone, std::string::npos);
    const auto back = transcript.find("> tap Feed", gone);
    ASSERT_NE(back, std::string::npos);
    EXPECT_EQ(transcript.find("[Photo 101]", gone), std::string::npos) << tail(transcript, 6000);
    EXPECT_NE(transcript.find("[Photo 102]", back), std::string::npos);
    const auto deleted = feed.social.find("object/101/delete");
    ASSERT_NE(deleted, std::string::npos) << tail(feed.social, 4000);
    EXPECT_NE(feed.social.find("user/feed count=10", deleted), std::string::npos)
        << tail(feed.social, 4000);
}

TEST(FeedEndToEnd, AFeedSwitchClosesTheCommentBarAndKeepsItsTextWithItsPhoto) {
    FeedRun feed;
    ASSERT_NO_FATAL_FAILURE(feed.run("feed_switch_comment.script"));
    // The one comment went to photo 101, once back in the feed that shows it.
    std::vector<std::string> posts;
    for (const auto& line : requestsOf(feed.social, "/comment"))
        if (line.rfind("POST ", 0) == 0) posts.push_back(line);
    ASSERT_EQ(posts.size(), 1u) << tail(feed.social, 4000);
    EXPECT_NE(posts[0].find("object/101/comment"), std::string::npos) << posts[0];
    EXPECT_NE(feed.app.transcript.find("text=\"Ann Lee Later\\nBo Park Strong finish!\""),
              std::string::npos)
        << tail(feed.app.transcript, 6000);
}

TEST(FeedEndToEnd, PopularPagesToItsEnd) {
    FeedRun feed;
    ASSERT_NO_FATAL_FAILURE(feed.run("feed_pages.script"));
    EXPECT_NE(feed.app.transcript.find("items=48"), std::string::npos);
    // The first page, then one after the last photo of each page; none after the last.
    auto pages = requestsOf(feed.social, "feed/top_week count=15");
    ASSERT_EQ(pages.size(), 4u) << tail(feed.social, 4000);
    EXPECT_EQ(pages[0].find("from_id"), std::string::npos) << pages[0];
    const char* cursors[] = {"from_id=141", "from_id=147", "from_id=117"};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(pages[i + 1].find(cursors[i]), std::string::npos) << pages[i + 1];
}

TEST(FeedEndToEnd, TabletShowsTiles) {
    FeedRun feed;
    ASSERT_NO_FATAL_FAILURE(feed.run("feed_tablet.script"));
    const std::string& transcript = feed.app.transcript;
    for (const char* screen : {"home turned", "date screen", "feed", "likers"})
        EXPECT_NE(transcript.find("check " + std::string(screen) + ": ok"), std::string::npos)
            << screen << "\n"
            << tail(transcript, 4000);
    // The picked date, as a person reads it.
    EXPECT_NE(transcript.find("text=\"Jan 2, 1970"), std::string::npos);
    EXPECT_NE(transcript.find("Window (0,0 768x1024)"), std::string::npos);
    EXPECT_NE(transcript.find("QVSPhotosCollectionCell (0,0 250x250)"), std::string::npos);
    EXPECT_NE(transcript.find("ImageView [Photo 101] (0,0 250x250)"), std::string::npos);
    EXPECT_NE(feed.social.find("user/feed count=12"), std::string::npos) << tail(feed.social, 4000);
    // Popular in pages of 12 (the home strip asked for its own before the sign-in); photo 102's
    // likes tab asked for all its likers, as the page listed 10 of its 12.
    const auto login = feed.social.find("user/login");
    ASSERT_NE(login, std::string::npos) << tail(feed.social, 4000);
    const auto popular = feed.social.find("feed/top_week count=12", login);
    EXPECT_NE(popular, std::string::npos) << tail(feed.social, 4000);
    EXPECT_NE(feed.social.find("object/102/likers", popular), std::string::npos)
        << tail(feed.social, 4000);
    EXPECT_NE(transcript.find("QVSUserActionCell", transcript.find("> tap 12 likes")),
              std::string::npos);
}

TEST(FeedEndToEnd, HomeStripOpensTheFeed) {
    FeedRun feed;
    ASSERT_NO_FATAL_FAILURE(feed.run("feed_strip.script"));
    const std::string& transcript = feed.app.transcript;
    // The photo tapped is fetched, shown over the feed, and the feed is under it.
    const auto tapped = transcript.find("> tap Photo 101");
    ASSERT_NE(tapped, std::string::npos);
    EXPECT_NE(transcript.find("ImageView [Photo 101]", tapped), std::string::npos);
    EXPECT_NE(transcript.find("'feedButton'", tapped), std::string::npos);
    EXPECT_NE(feed.social.find("object/101"), std::string::npos) << tail(feed.social, 4000);
}

// The week's top that the strip showed is kept: later launches draw it on their first screen,
// after a kill too, and with the social store gone the first screen still shows it.
TEST(FeedEndToEnd, TheStripsWeekTopIsKeptAcrossLaunchesAndAKill) {
    testsupport::LaunchesOnOneHome launches;
    ASSERT_NO_FATAL_FAILURE(launches.start());
    const fs::path& home = launches.home;
    const fs::path& quit = launches.quit;
    auto launch = [&](const fs::path& script) {
        return testsupport::firstScreen(launches.run(script));
    };
    EXPECT_EQ(launch("strip_kept_first.script").find("[Photo 102]"), std::string::npos)
        << "nothing kept before the peer's first answer";
    // Photo 102 first, the thumbnail's cache file named by the digest of its address.
    auto page = KeptStripPage::parse(readFile(home / "Library/Caches/HomeStrip.json"));
    ASSERT_TRUE(page && !page->empty());
    ASSERT_EQ(page->front().photoId, 102);
    const std::string picture = base::text::hexEncode(base::sha256(page->front().thumbnailUrl));
    const std::string cell = "DXSocialViewCell [Photo 102] (6,6 88x88)";
    auto showsPicture = [&](const std::string& screen) {
        const auto at = screen.find(cell);
        return at != std::string::npos &&
               screen.find("image=" + picture, at) < screen.find("DXSocialViewCell", at + 1);
    };

    // The next launch draws the kept page first; killed once the thumbnails have come.
    const std::string shown =
        launches.killOnceShown("strip_kept_killed.script", "image=" + picture);
    EXPECT_NE(testsupport::firstScreen(shown).find(cell), std::string::npos) << shown;
    ASSERT_NE(shown.find("image=" + picture), std::string::npos) << shown;

    const std::string later = launch(quit);
    EXPECT_TRUE(showsPicture(later)) << later;
    // With the social store gone, the first screen still draws the kept page.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(home.string() + "/Library/Caches/Social_v2.sqlite" + suffix);
    const std::string withoutStore = launch(quit);
    EXPECT_TRUE(showsPicture(withoutStore)) << withoutStore;
}

}  // namespace
