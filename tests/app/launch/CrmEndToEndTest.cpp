// End to end: the real corvana binary against the CRM server peer over TLS (and the social
// servers peer, whose device authorization starts the CRM sign-up), both as processes of their
// own; a second launch on the same home logs in and starts from the saved settings.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "crm/client/QVCRMQueueFile.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

fs::path crmData() {
    return fs::path(__FILE__).parent_path() / "data";
}

fs::path sourceRoot() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The action names of the CRM peer's decoded log, in order ("SignUp", "TrackEvent", ...).
std::vector<std::string> actions(const std::string& log) {
    std::vector<std::string> out;
    for (const auto& line : lines(log)) {
        auto paren = line.find('(');
        if (paren == std::string::npos || line.rfind("TLS on", 0) == 0) continue;
        out.push_back(line.substr(0, paren));
    }
    return out;
}

// The last screen printed before the given command line of the transcript.
std::string crmScreenBefore(const std::string& transcript, const std::string& command) {
    auto end = transcript.find("> " + command);
    if (end == std::string::npos) end = transcript.size();
    auto start = transcript.rfind("--- screen at", end);
    return start == std::string::npos ? std::string() : transcript.substr(start, end - start);
}

class CrmEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        home = std::getenv("CORVANA_HOME");
        ASSERT_NO_FATAL_FAILURE(peers.start(home, settingsPath(), false, crmOptions()));
        crmLog = peers.crmLog;
    }

    // The peer's settings, from data/, and further options of the peer.
    virtual std::string settingsFile() const { return "crm_settings.json"; }
    virtual fs::path settingsPath() const { return crmData() / settingsFile(); }
    virtual std::vector<std::string> crmOptions() const { return {}; }

    // Runs corvana --fast with a script from data/; its transcript.
    std::string run(const std::string& script) {
        const fs::path transcript = home.string() + "-" + script + ".txt";
        Child app({(buildDir() / "corvana").string(), "--fast", "--script",
                   (crmData() / (script + ".script")).string()},
                  peers.environment, transcript);
        EXPECT_TRUE(app.started());
        auto status = app.waitFor(std::chrono::seconds(120));
        EXPECT_EQ(status, 0) << readFile(transcript);
        return readFile(transcript);
    }

    fs::path home, crmLog;
    testsupport::CrmPeers peers;
};

TEST_F(CrmEndToEnd, FirstLaunchSignsUpSyncsTheCatalogueAndPingsThenTheNextLogsIn) {
    std::string transcript = run("crm_first_launch");
    std::string log = readFile(crmLog);
    const std::vector<std::string> first = {"SignUp",        "UpdateProfile", "TrackEvent",
                                            "GetUserOffers", "GetUserOffers", "Ping"};
    EXPECT_EQ(actions(log), first) << log;
    EXPECT_NE(log.find("login_mode=device"), std::string::npos) << log;
    // The first launch's time, from the runs counter.
    const auto signUp = lines(log);
    EXPECT_TRUE(std::any_of(signUp.begin(), signUp.end(), [](const std::string& line) {
        return line.rfind("SignUp(", 0) == 0 && line.find(" install_time=") != std::string::npos;
    })) << log;
    EXPECT_NE(log.find("ops=[add runs_"), std::string::npos) << log;
    EXPECT_NE(log.find("flags=[compressed"), std::string::npos) << log;
    EXPECT_NE(log.find("currency: 'USD'"), std::string::npos) << log;
    // The packaged catalogue first, then the server's two packages.
    const std::string before = transcript.substr(0, transcript.find("> wait 5"));
    EXPECT_NE(before.find("items=7"), std::string::npos) << transcript;
    const std::string after = crmScreenBefore(transcript, "quit");
    EXPECT_NE(after.find("items=2"), std::string::npos) << transcript;
    EXPECT_EQ(after.find("text=\"7-MINUTE WORKOUT\""), std::string::npos) << transcript;

    transcript = run("crm_second_launch");
    log = readFile(crmLog);
    auto all = actions(log);
    ASSERT_GT(all.size(), first.size());
    EXPECT_EQ(all[first.size()], "Login") << log;
    EXPECT_EQ(std::count(all.begin(), all.end(), "SignUp"), 1) << log;
    // One login: the social service's device authorization is the one already running.
    EXPECT_EQ(std::count(all.begin(), all.end(), "Login"), 1) << log;
    const std::string start = transcript.substr(0, transcript.find("> wait 5"));
    EXPECT_NE(start.find("items=2"), std::string::npos) << transcript;
}

// Signed in to the social service: each later launch logs in once, as that user. The stored
// login starts the launch; the service reports the signed-in user later, often after that login
// has ended, and the same user with the session starts nothing more.
TEST_F(CrmEndToEnd, ASignedInHomeLogsInOnceEachLaunch) {
    run("crm_signin");
    auto count = [&](const char* action) {
        auto all = actions(readFile(crmLog));
        return std::count(all.begin(), all.end(), action);
    };
    ASSERT_EQ(count("SignUp"), 2) << "the device's, then the user's" << readFile(crmLog);
    std::vector<long> logins;
    std::string counts;
    for (int launch = 0; launch < 8; ++launch) {
        const auto before = count("Login");
        run("crm_signed_in_launch");
        logins.push_back(count("Login") - before);
        counts += (launch ? ", " : "") + std::to_string(logins.back());
    }
    std::printf("[ logins ] over eight later launches: %s\n", counts.c_str());
    const std::string log = readFile(crmLog);
    EXPECT_EQ(logins, std::vector<long>(8, 1)) << counts << "\n" << log;
    EXPECT_EQ(count("SignUp"), 2) << log;
    for (const auto& line : lines(log)) {
        if (line.rfind("Login(", 0) == 0)
            EXPECT_NE(line.find("login_mode=user login=1"), std::string::npos) << line;
    }
}

// The events each launch tracks while the server cannot be reached stay queued across launches
// and a kill, and go out once each when it can.
TEST_F(CrmEndToEnd, QueuedEventsOfLaunchesWithoutTheServerGoOutOnceEach) {
    run("crm_first_launch");
    // The events sent, as the peer logged them ("event=1 ts=... ...").
    auto events = [&] {
        std::vector<std::string> out;
        for (const auto& line : lines(readFile(crmLog))) {
            for (auto at = line.find("event="); at != std::string::npos;
                 at = line.find("event=", at + 1)) {
                const auto end = line.find_first_of(";]", at);
                out.push_back(line.substr(at, end == std::string::npos ? end : end - at));
            }
        }
        return out;
    };
    const auto online = events().size();
    ASSERT_GT(online, 0u) << readFile(crmLog);

    // No server at this port of the loopback: each launch's connection is refused.
    std::vector<std::string> offline;
    for (const auto& entry : peers.environment) {
        if (entry.rfind("CORVANA_CRM_PORT=", 0) == 0)
            offline.push_back("CORVANA_CRM_PORT=1");
        else if (entry.rfind("CORVANA_RESOLVE=", 0) == 0)
            offline.push_back(entry + ",crm.corvana.test:1:127.0.0.1");
        else
            offline.push_back(entry);
    }
    for (int launch = 0; launch < 2; ++launch) {
        const fs::path transcript = home.string() + "-offline.txt";
        Child app({(buildDir() / "corvana").string(), "--fast", "--script",
                   (crmData() / "crm_queue_offline.script").string()},
                  offline, transcript);
        ASSERT_TRUE(app.started());
        ASSERT_EQ(app.waitFor(std::chrono::seconds(120)), 0) << readFile(transcript);
    }
    const std::string killed = testsupport::playThenKill(
        {"--fast", "--script", (crmData() / "crm_queue_killed.script").string()}, offline,
        home.string() + "-crm_queue_killed.txt",
        [](const std::string& shown) { return shown.find("> wait 600") != std::string::npos; });
    ASSERT_NE(killed.find("> wait 600"), std::string::npos) << killed;
    EXPECT_EQ(events().size(), online) << "nothing reached the server";
    // Each launch tracks the same events (two launches may track identical ones in one second):
    // the saved queue holds the three launches' once each.
    const std::string queues = (home / "Library/qvcrm").string();
    QVCRMQueueFile saved("events", "events");
    EXPECT_EQ(saved.load(queues).size(), 3 * online);
    // A launch that quits at once keeps what it tracked after them.
    {
        const fs::path transcript = home.string() + "-quit.txt";
        Child app({(buildDir() / "corvana").string(), "--fast", "--script",
                   (crmData() / "crm_queue_quit_at_once.script").string()},
                  offline, transcript);
        ASSERT_TRUE(app.started());
        ASSERT_EQ(app.waitFor(std::chrono::seconds(120)), 0) << readFile(transcript);
    }
    const auto queued = QVCRMQueueFile("events", "events").load(queues);
    ASSERT_GT(queued.size(), 3 * online);
    for (std::size_t i = 1; i < queued.size(); ++i) EXPECT_LT(queued[i - 1].seq, queued[i].seq);

    run("crm_queue_online");
    const auto sent = events();
    std::printf("[ events ] %zu online, %zu after four launches without the server\n", online,
                sent.size());
    // The queued ones and the online launch's own, each once.
    EXPECT_EQ(sent.size(), 2 * online + queued.size()) << readFile(crmLog);
    EXPECT_TRUE(QVCRMQueueFile("events", "events").load((home / "Library/qvcrm").string()).empty());
}

// The CRM peer as scripts/run starts it: the package's settings with the run's additions, the
// whole set the maker's server delivers.
class RunPeerEndToEnd : public CrmEndToEnd {
  protected:
    fs::path settingsPath() const override { return sourceRoot() / "resources/Settings.json"; }
    std::vector<std::string> crmOptions() const override {
        return {"--add-settings", (sourceRoot() / "peers/crm/run_offers.json").string(),
                "--add-settings", (sourceRoot() / "peers/crm/run_shell.json").string()};
    }
};

TEST_F(RunPeerEndToEnd, TheSavedServerSettingsGiveTheNextLaunchTheSevenWorkouts) {
    std::string transcript = run("crm_run_first");
    std::string log = readFile(crmLog);
    auto all = actions(log);
    EXPECT_GE(std::count(all.begin(), all.end(), "GetUserOffers"), 1) << log;
    EXPECT_NE(crmScreenBefore(transcript, "quit").find("items=7"), std::string::npos) << transcript;
    // What the server sent replaced the package's settings on disk.
    const std::string saved = readFile(home / "Library/qvcrm/qvcrm-settings.bin");
    EXPECT_NE(saved.find("run_apps"), std::string::npos);
    EXPECT_NE(saved.find("workout_package_5"), std::string::npos);

    transcript = run("crm_run_second");
    EXPECT_NE(crmScreenBefore(transcript, "quit").find("items=7"), std::string::npos) << transcript;
    all = actions(readFile(crmLog));
    EXPECT_EQ(std::count(all.begin(), all.end(), "SignUp"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "Login"), 1);

    // A launch killed once its sync has gone out leaves the next one the same catalogue.
    const auto synced = std::count(all.begin(), all.end(), "GetUserOffers");
    auto syncedAgain = [&](const std::string& shown) {
        const auto now = actions(readFile(crmLog));
        return std::count(now.begin(), now.end(), "GetUserOffers") > synced &&
               shown.find("> wait 600") != std::string::npos;
    };
    const std::string killed = testsupport::playThenKill(
        {"--fast", "--script", (crmData() / "crm_run_killed.script").string()}, peers.environment,
        home.string() + "-crm_run_killed.txt", syncedAgain);
    ASSERT_TRUE(syncedAgain(killed)) << killed;
    transcript = run("crm_run_second");
    EXPECT_NE(crmScreenBefore(transcript, "quit").find("items=7"), std::string::npos) << transcript;
}

// The peer's settings ask for alerts and sounds and promote one application for the store page.
class PushEndToEnd : public CrmEndToEnd {
  protected:
    std::string settingsFile() const override { return "push_settings.json"; }
};

TEST_F(PushEndToEnd, TokenGoesOutAndAPushLinkAndAPromotedAppOpenTheirStorePages) {
    const std::string transcript = run("push_and_store");
    const std::string log = readFile(crmLog);
    // The device token reaches the server once the settings asked for notifications.
    EXPECT_NE(log.find("push_token='5a"), std::string::npos) << log;
    EXPECT_NE(log.find("notifications_types"), std::string::npos) << log;
    EXPECT_NE(log.find("event=11 "), std::string::npos) << log;
    EXPECT_NE(log.find("token=tok-1"), std::string::npos) << log;
    // The promoted application's click: events 102 and 7.
    EXPECT_NE(log.find("event=102 "), std::string::npos) << log;
    EXPECT_NE(log.find("event=7 "), std::string::npos) << log;
    EXPECT_NE(crmScreenBefore(transcript, "tap Done").find("Store item 7654321"), std::string::npos)
        << transcript;
    EXPECT_NE(crmScreenBefore(transcript, "quit").find("Other app"), std::string::npos)
        << transcript;
    EXPECT_EQ(crmScreenBefore(transcript, "quit").find("Store item"), std::string::npos)
        << transcript;
}

// The CRM peer answers every settings request with 20,000 settings, twenty times the most a
// reply may bring.
class LargeSettingsEndToEnd : public CrmEndToEnd {
  protected:
    std::vector<std::string> crmOptions() const override { return {"--large-settings", "20000"}; }
};

TEST_F(LargeSettingsEndToEnd, ARefusedSettingsReplyLeavesThePackagedCatalogueAndTheRunGoesOn) {
    const std::string transcript = run("crm_first_launch");
    const std::string log = readFile(crmLog);
    const auto all = actions(log);
    // Refused, the reply changes nothing (its tag records would have asked again).
    EXPECT_EQ(std::count(all.begin(), all.end(), "GetUserOffers"), 1) << log;
    const std::string last = crmScreenBefore(transcript, "quit");
    EXPECT_NE(last.find("items=7"), std::string::npos) << transcript;
    // None of the reply's settings was kept.
    const std::string saved = readFile(home / "Library/qvcrm/qvcrm-settings.bin");
    EXPECT_EQ(saved.find("large-"), std::string::npos);
}

}  // namespace
