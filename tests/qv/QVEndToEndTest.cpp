// End to end: corvana, driven by a script, plays the rate prompt against the store lookup peer
// and sends a mail through the web host peer's relay, each peer a process of its own; without a
// relay password no mail goes out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/ChildProcess.h"
#include "support/Transcript.h"

namespace {

namespace fs = std::filesystem;
using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

// The value of `key` in the peer's announcement line ("KEY=value KEY2=value2").
std::string announcedValue(const fs::path& log, const std::string& key) {
    testsupport::announced(log, key + "=");
    std::istringstream words(readFile(log));
    for (std::string word; words >> word;) {
        if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
    }
    return {};
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(RatePromptEndToEnd, StarsFeedbackRatingLinkAndMailAgainstThePeers) {
    fs::path build = buildDir();
    fs::path corvana = build / "corvana";
    fs::path storePeer = build / "peers" / "store" / "store_peer";
    fs::path webPeer = build / "peers" / "webhost" / "webhost_peer";
    for (const auto& binary : {corvana, storePeer, webPeer})
        ASSERT_TRUE(fs::exists(binary)) << "build " << binary.filename() << ": " << binary;
    fs::path script = fs::path(CORVANA_QV_TEST_DATA) / "rate_and_mail.script";
    const char* home = std::getenv("CORVANA_HOME");  // a fresh one per test process
    ASSERT_NE(home, nullptr);
    fs::path storeLog = fs::path(home).string() + "-store.log";
    fs::path webLog = fs::path(home).string() + "-webhost.log";
    fs::path transcriptPath = fs::path(home).string() + "-transcript.txt";

    Child store({storePeer.string()}, {}, storeLog);
    Child web({webPeer.string(), "--password", "e2e-relay-secret"}, {}, webLog);
    ASSERT_TRUE(store.started() && web.started());
    std::string lookupUrl = announcedValue(storeLog, "CORVANA_STORE_LOOKUP_URL");
    std::string webUrl = announcedValue(webLog, "CORVANA_WEB_HOST_URL");
    std::string caFile = announcedValue(webLog, "CORVANA_CA_FILE");
    ASSERT_FALSE(lookupUrl.empty()) << readFile(storeLog);
    ASSERT_FALSE(webUrl.empty()) << readFile(webLog);

    Child app({corvana.string(), "--fast", "--script", script.string()},
              {"CORVANA_STORE_LOOKUP_URL=" + lookupUrl, "CORVANA_WEB_HOST_URL=" + webUrl,
               "CORVANA_MAIL_RELAY_PASSWORD=e2e-relay-secret", "CORVANA_CA_FILE=" + caFile,
               "LANGUAGE=en", "LANG=en_US.UTF-8", "CORVANA_LOG_SYSLOG=0"},
              transcriptPath);
    ASSERT_TRUE(app.started());
    auto status = app.waitFor(std::chrono::seconds(120));
    std::string transcript = readFile(transcriptPath);
    ASSERT_TRUE(testsupport::ranCleanly(status, transcript));

    // Five stars went straight to the store's rating page.
    EXPECT_EQ(count(transcript, "asked to open itms-apps://"), 1u) << transcript;
    EXPECT_NE(transcript.find("/app/id"), std::string::npos);
    // The unforced second prompt asked nobody: two lookups in all, for the user's country.
    (void)store.killWith(SIGTERM);
    std::string storeRequests = readFile(storeLog);
    EXPECT_EQ(count(storeRequests, "GET /US/lookup?id="), 2u) << storeRequests;

    // One mail, with its fields intact and the relay's password.
    (void)web.killWith(SIGTERM);
    std::string mails = readFile(webLog);
    EXPECT_NE(
        mails.find("POST /attmailer.php email=ann@halvio.test subject=Hello password matches"),
        std::string::npos)
        << mails;
    EXPECT_EQ(mails.find("e2e-relay-secret", mails.find('\n')), std::string::npos);

    // The library's tab container showed its second tab first, then the one tapped.
    EXPECT_NE(transcript.find("title=\"Base\" selected"), std::string::npos);
    EXPECT_NE(transcript.find("title=\"Orientation\" selected"), std::string::npos);
    EXPECT_NE(transcript.find("QVPageView (0,70 320x20) page=2/5"), std::string::npos);
    // The date screen told the picked date as a person reads it, not its seconds.
    EXPECT_NE(transcript.find("text=\"Jan 2, 1970"), std::string::npos);
    EXPECT_EQ(transcript.find("86400\""), std::string::npos);
    // The log viewer listed the warning as time, two spaces, text.
    EXPECT_NE(transcript.find("  qv link: nothing is called 'probe'\""), std::string::npos);
}

TEST(MailRelayEndToEnd, WithoutAPasswordNoMailReachesThePeer) {
    fs::path build = buildDir();
    fs::path corvana = build / "corvana";
    fs::path webPeer = build / "peers" / "webhost" / "webhost_peer";
    for (const auto& binary : {corvana, webPeer})
        ASSERT_TRUE(fs::exists(binary)) << "build " << binary.filename() << ": " << binary;
    fs::path script = fs::path(CORVANA_QV_TEST_DATA) / "mail_without_password.script";
    const char* home = std::getenv("CORVANA_HOME");
    ASSERT_NE(home, nullptr);
    fs::path webLog = fs::path(home).string() + "-webhost.log";
    fs::path transcriptPath = fs::path(home).string() + "-transcript.txt";

    unsetenv("CORVANA_MAIL_RELAY_PASSWORD");  // corvana inherits this environment
    Child web({webPeer.string()}, {}, webLog);
    ASSERT_TRUE(web.started());
    std::string webUrl = announcedValue(webLog, "CORVANA_WEB_HOST_URL");
    std::string caFile = announcedValue(webLog, "CORVANA_CA_FILE");
    ASSERT_FALSE(webUrl.empty()) << readFile(webLog);

    Child app({corvana.string(), "--script", script.string()},
              {"CORVANA_WEB_HOST_URL=" + webUrl, "CORVANA_CA_FILE=" + caFile, "LANGUAGE=en",
               "LANG=en_US.UTF-8", "CORVANA_LOG_SYSLOG=0"},
              transcriptPath);
    ASSERT_TRUE(app.started());
    auto status = app.waitFor(std::chrono::seconds(60));
    std::string transcript = readFile(transcriptPath);
    ASSERT_TRUE(testsupport::ranCleanly(status, transcript));

    (void)web.killWith(SIGTERM);
    std::string requests = readFile(webLog);
    EXPECT_EQ(requests.find("POST"), std::string::npos) << requests;
}

}  // namespace
