// End to end: the photo detail in the real corvana binary against the social and CRM peers: a
// Popular thumbnail opens it, the strip pages on and back, a comment goes from the page's
// comment button, and the page's name opens the author's profile.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

fs::path dataDir() {
    return fs::path(__FILE__).parent_path() / "data";
}

std::string tail(const std::string& s, std::size_t n) {
    return s.substr(s.size() > n ? s.size() - n : 0);
}

TEST(DetailEndToEnd, ThumbnailPagingACommentAndTheAuthor) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, dataDir() / "crm_settings.json"));

    const fs::path transcriptPath = home.string() + "-detail.txt";
    Child app({(buildDir() / "corvana").string(), "--fast", "--script",
               (dataDir() / "detail.script").string()},
              peers.environment, transcriptPath);
    ASSERT_TRUE(app.started());
    const auto status = app.waitFor(std::chrono::seconds(240));
    const std::string transcript = readFile(transcriptPath);
    ASSERT_TRUE(status.has_value()) << "corvana did not finish:\n" << tail(transcript, 4000);
    EXPECT_EQ(*status, 0) << tail(transcript, 8000);

    const std::string social = readFile(peers.socialLog);
    for (const char* route : {"feed/top_week", "object/102/comment"})
        EXPECT_NE(social.find(route), std::string::npos) << route << "\n" << tail(social, 4000);
}

}  // namespace
