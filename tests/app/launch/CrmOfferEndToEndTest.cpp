// End to end: the real corvana binary plays the first workout against the content, social and
// CRM server peers, each a process of its own; the CRM server's "workout_finished" alert offer
// shows once the workout is over, and its presentation reaches the server.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

fs::path dataDir() {
    return fs::path(__FILE__).parent_path() / "data";
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

class CrmOfferEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path build = buildDir();
        home = std::getenv("CORVANA_HOME");
        const std::string contentLog = home.string() + "-content.log";
        socialLog = home.string() + "-social.log";
        crmLog = home.string() + "-crm.log";
        content = std::make_unique<Child>(
            std::vector<std::string>{(build / "peers/content/content_peer").string(), "--port",
                                     "0"},
            std::vector<std::string>{}, contentLog);
        social = std::make_unique<Child>(
            std::vector<std::string>{(build / "peers/social/social_peer").string(),
                                     "--no-messages"},
            std::vector<std::string>{}, socialLog);
        crm = std::make_unique<Child>(
            std::vector<std::string>{(build / "peers/crm/crm_peer").string(), "--tls-port", "0",
                                     "--plain-port", "-1", "--host", "crm.corvana.test",
                                     "--settings",
                                     (dataDir() / "crm_offer_settings.json").string()},
            std::vector<std::string>{}, crmLog);
        ASSERT_TRUE(content->started() && social->started() && crm->started());
        const std::string contentUrl = testsupport::announced(contentLog, "CORVANA_CONTENT_URL=");
        const std::string port = testsupport::announced(crmLog, "TLS on 127.0.0.1:");
        const std::string crmCA = testsupport::announced(crmLog, "CORVANA_CA_FILE=");
        ASSERT_FALSE(contentUrl.empty()) << readFile(contentLog);
        ASSERT_FALSE(port.empty()) << readFile(crmLog);
        const std::string crmPort = port.substr(0, port.find(';'));
        ASSERT_FALSE(testsupport::announced(socialLog, "CORVANA_CA_FILE=").empty());
        std::string socialCA, socialResolve;
        std::istringstream socialLines(readFile(socialLog));
        for (std::string line; std::getline(socialLines, line);) {
            if (line.rfind("CORVANA_SSO_HOST=", 0) != 0) continue;
            for (const auto& word : words(line)) {
                if (word.rfind("CORVANA_CA_FILE=", 0) == 0)
                    socialCA = word.substr(16);
                else if (word.rfind("CORVANA_RESOLVE=", 0) == 0)
                    socialResolve = word.substr(16);
                else
                    env.push_back(word);
            }
        }
        ASSERT_FALSE(socialCA.empty()) << readFile(socialLog);
        const fs::path caFile = home.string() + "-ca.pem";
        std::ofstream(caFile) << readFile(socialCA) << readFile(crmCA);
        env.push_back("CORVANA_CONTENT_URL=" + contentUrl);
        env.push_back("CORVANA_CA_FILE=" + caFile.string());
        env.push_back("CORVANA_CRM_HOST=crm.corvana.test");
        env.push_back("CORVANA_CRM_PORT=" + crmPort);
        env.push_back("CORVANA_RESOLVE=crm.corvana.test:" + crmPort + ":127.0.0.1," +
                      socialResolve);
        env.push_back("LANGUAGE=en");
        env.push_back("CORVANA_LOG_SYSLOG=0");
    }

    fs::path home, socialLog, crmLog;
    std::unique_ptr<Child> content, social, crm;
    std::vector<std::string> env;
};

TEST_F(CrmOfferEndToEnd, AlertOfferAfterTheFirstWorkout) {
    const fs::path transcriptPath = home.string() + "-offer.txt";
    Child app({(buildDir() / "corvana").string(), "--fast", "--script",
               (dataDir() / "crm_offer_workout.script").string()},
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
