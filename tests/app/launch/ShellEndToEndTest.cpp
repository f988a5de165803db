// End to end: the side menu and the options against the CRM, social and store peers: the rows
// with the CRM's menu rate offer, the rate prompt, a footer store row, Halvio's sign-in, the
// reminders switch, the support mail, the language, and the screens that only a terminal link
// opens.
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

fs::path shellData() {
    return fs::path(__FILE__).parent_path() / "data";
}

fs::path shellSettings() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "peers" /
           "crm" / "run_shell.json";
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ShellEndToEnd, MenuRoutesOptionsAndScreenLinks) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, shellSettings()));
    const fs::path storeLog = home.string() + "-store.log";
    Child store({(buildDir() / "peers/store/store_peer").string()}, {}, storeLog);
    ASSERT_TRUE(store.started());
    const std::string lookup = testsupport::announced(storeLog, "CORVANA_STORE_LOOKUP_URL=");
    ASSERT_FALSE(lookup.empty()) << readFile(storeLog);

    auto env = peers.environment;
    env.push_back("CORVANA_STORE_LOOKUP_URL=" + lookup);
    env.push_back("CORVANA_MAIL_ACCOUNT=1");
    const fs::path transcriptPath = home.string() + "-shell.txt";
    Child app(
        {(buildDir() / "corvana").string(), "--script", (shellData() / "shell.script").string()},
        env, transcriptPath);
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.waitFor(std::chrono::seconds(240)), 0) << readFile(transcriptPath);
    const std::string transcript = readFile(transcriptPath);

    EXPECT_NE(transcript.find("asked to open"), std::string::npos) << "the footer's store row";
    // Halvio signed out: after the sign-in as ann the feed is the front, her name in the menu.
    const auto signedIn = transcript.find("> tap loginButton");
    ASSERT_NE(signedIn, std::string::npos) << transcript;
    const auto menu = transcript.find("> tap menu", signedIn);
    ASSERT_NE(menu, std::string::npos) << transcript;
    const std::string front = transcript.substr(signedIn, menu - signedIn);
    EXPECT_NE(front.rfind("'feedButton'"), std::string::npos) << front;
    EXPECT_NE(transcript.find("text=\"Ann Lee\"", menu), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("0 pending notifications"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("5 pending notifications"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("Subject"), std::string::npos) << "the mail composer";
    EXPECT_NE(transcript.find("text=\"Entrenamiento Dorvex\""), std::string::npos)
        << "the event editor";
    EXPECT_NE(transcript.find("Métrico (kg, cm)"), std::string::npos) << "the measure screen";

    const std::string crm = readFile(peers.crmLog);
    EXPECT_GE(count(crm, "event=303"), 1u) << crm;
    EXPECT_NE(crm.find("event=306"), std::string::npos) << crm;
    EXPECT_NE(crm.find("action='completed'"), std::string::npos) << crm;
    // The settings request after the choice carries the new language.
    EXPECT_NE(crm.find("lang: 'es'"), std::string::npos) << crm;
}

}  // namespace
