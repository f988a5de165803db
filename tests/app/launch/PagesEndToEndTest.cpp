// End to end: the real corvana binary against the content, social and CRM server peers, each a
// process of its own. The ads server's launch message shows its page over the home screen and its
// link reaches the banner; after the first workout the CRM server's run settings show their
// banner page offer. Both screens are compared with reference images.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "support/ScreenReference.h"

namespace {

namespace fs = std::filesystem;

fs::path sourceDir() {
    return fs::path(__FILE__).parent_path();
}

// The last screen printed before the given command line of the transcript.
std::string pageScreenBefore(const std::string& transcript, const std::string& command) {
    auto end = transcript.find("> " + command);
    if (end == std::string::npos) end = transcript.size();
    auto start = transcript.rfind("--- screen at", end);
    return start == std::string::npos ? std::string() : transcript.substr(start, end - start);
}

TEST(PagesEndToEnd, TheLaunchMessageShowsItsPageAndHandsOnItsLink) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::ContentPeer content;
    ASSERT_NO_FATAL_FAILURE(content.start(home));
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, sourceDir() / "../../../peers/crm/run_offers.json",
                                        /*launchMessage=*/true));
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    app.environment.push_back(content.environment());

    const fs::path banner = home.string() + "-launch_banner.png";
    const fs::path script = home.string() + "-pages.script";
    std::ofstream(script) << "until 60 Welcome to Corvana\n"
                             "wait 2\n"
                             "screenshot "
                          << banner.string()
                          << "\n"
                             "tap Try Corvana Yoga\n"
                             "until 10 Store item 123456789\n"
                             "tap Done\n"
                             "wait 1\n"
                             "until 10 7-MINUTE WORKOUT\n"
                             "quit\n";
    ASSERT_NO_FATAL_FAILURE(app.run(home, script));
    const std::string& transcript = app.transcript;

    // The launch message: its page, read to the end, and its link handed to the banner.
    const std::string shown = pageScreenBefore(transcript, "tap Try Corvana Yoga");
    // Under the status bar: the banner takes the application frame.
    EXPECT_NE(shown.find("QVSBannerView (0,20 320x548)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("WebView (0,0 320x548) url=\"about:blank\" page=\"Welcome to Corvana"),
              std::string::npos)
        << transcript;
    EXPECT_NE(shown.find("link=\"Try Corvana Yoga\""), std::string::npos) << shown;
    // The banner took the link: the store page of its target, and the banner gone.
    const std::string store = pageScreenBefore(transcript, "tap Done");
    EXPECT_NE(store.find("Store item 123456789"), std::string::npos) << transcript;
    EXPECT_EQ(store.find("QVSBannerView"), std::string::npos) << store;

    const fs::path references = sourceDir() / "data/references";
    EXPECT_TRUE(testsupport::matchesReference(gfx::Image::fromFile(banner.string()), references,
                                              "launch_banner"));
}

// The run settings' banner page offer comes at the end of the first workout, after the share
// screen: it covers that screen, its link is followed, and the share screen is there beneath it.
// The first achievement's popup waits for the share screen and shows once it has closed.
TEST(PagesEndToEnd, APageOfferAfterTheFirstWorkoutComesOverTheShareScreen) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::ContentPeer content;
    ASSERT_NO_FATAL_FAILURE(content.start(home));
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, sourceDir() / "../../../peers/crm/run_offers.json"));
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    app.environment.push_back(content.environment());

    const fs::path offer = home.string() + "-page_offer.png";
    const fs::path script = home.string() + "-offer.script";
    std::ofstream(script) << "until 60 7-MINUTE WORKOUT\n"
                             "tap 7-MINUTE WORKOUT\n"
                             "wait 1\n"
                             "tap Start Workout\n"
                             "until 600 GET READY\n"
                             "until 900 Ready for the next one?\n"
                             "wait 2\n"
                             "screenshot "
                          << offer.string()
                          << "\n"
                             "tap See the plans\n"
                             "wait 1\n"
                             "tap closeButton\n"
                             "wait 1\n"
                             "until 10 gone Share your result\n"
                             "until 10 You finished your first workout!\n"
                             "tap close\n"
                             "until 10 gone You finished your first workout!\n"
                             "quit\n";
    ASSERT_NO_FATAL_FAILURE(app.run(home, script));
    const std::string& transcript = app.transcript;

    // The banner lies over the share screen: the window lists it after that screen.
    const std::string offered = pageScreenBefore(transcript, "tap See the plans");
    const auto share = offered.find("Share your result");
    const auto banner = offered.find("QVCBannerView");
    ASSERT_NE(share, std::string::npos) << offered;
    ASSERT_NE(banner, std::string::npos) << offered;
    EXPECT_LT(share, banner) << offered;
    EXPECT_NE(offered.find("link=\"See the plans\""), std::string::npos) << offered;
    // Nothing of the popup yet, not even under the share screen.
    EXPECT_EQ(offered.find("You finished your first workout!"), std::string::npos) << offered;
    // Its link opened, the banner went, and the share screen beneath it closes with its button.
    const auto tapped = transcript.find("> tap See the plans");
    ASSERT_NE(tapped, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("https://example.com/corvana/plans", tapped), std::string::npos)
        << transcript;
    const std::string beneath = pageScreenBefore(transcript, "tap closeButton");
    EXPECT_NE(beneath.find("Share your result"), std::string::npos) << beneath;
    EXPECT_EQ(beneath.find("QVCBannerView"), std::string::npos) << beneath;

    EXPECT_TRUE(testsupport::matchesReference(gfx::Image::fromFile(offer.string()),
                                              sourceDir() / "data/references", "page_offer"));
}

}  // namespace
