// End to end: the real corvana binary plays the first workout against the content, social and
// CRM server peers, each a process of its own; the CRM server's "workout_finished" alert offer
// shows once the workout is over, and its presentation reaches the server.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

fs::path offerData() {
    return fs::path(__FILE__).parent_path() / "data";
}

class CrmOfferEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        home = std::getenv("CORVANA_HOME");
        const std::string contentLog = home.string() + "-content.log";
        content = std::make_unique<Child>(
            std::vector<std::string>{(buildDir() / "peers/content/content_peer").string(), "--port",
                                     "0"},
            std::vector<std::string>{}, contentLog);
        ASSERT_TRUE(content->started());
        ASSERT_NO_FATAL_FAILURE(peers.start(home, offerData() / "crm_offer_settings.json"));
        const std::string contentUrl = testsupport::announced(contentLog, "CORVANA_CONTENT_URL=");
        ASSERT_FALSE(contentUrl.empty()) << readFile(contentLog);
        env = peers.environment;
        env.push_back("CORVANA_CONTENT_URL=" + contentUrl);
        crmLog = peers.crmLog;
    }

    fs::path home, crmLog;
    std::unique_ptr<Child> content;
    testsupport::CrmPeers peers;
    std::vector<std::string> env;
};

TEST_F(CrmOfferEndToEnd, AlertOfferAfterTheFirstWorkout) {
    const fs::path transcriptPath = home.string() + "-offer.txt";
    Child app({(buildDir() / "corvana").string(), "--fast", "--script",
               (offerData() / "crm_offer_workout.script").string()},
              env, transcriptPath);
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.waitFor(std::chrono::seconds(200)), 0) << readFile(transcriptPath);
    const std::string transcript = readFile(transcriptPath);
    EXPECT_NE(transcript.find("AlertView"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("text=\"One more tomorrow?\""), std::string::npos) << transcript;
    // The presented marker, and the presentation sent to the server.
    EXPECT_TRUE(fs::exists(home / "Library/QVCRM/workout_done.log"));
    const std::string log = readFile(crmLog);
    EXPECT_NE(log.find("event=101 "), std::string::npos) << log;
    EXPECT_NE(log.find("setting=workout_done"), std::string::npos) << log;
    EXPECT_NE(log.find("ops=[add viewed_offers='workout_done']"), std::string::npos) << log;
}

}  // namespace
