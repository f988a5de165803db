// End to end: corvana against the social servers peer. The launch registers the device; the home
// screen's silent sign-in logs the kept user in again and reads the user's info; a kept Facebook
// user whose Facebook session cannot reopen stays signed out with the session kept as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/UserDefaults.h"
#include "social/SocialPeer.h"
#include "social/core/QVSSecureStore.h"
#include "social/core/QVSSession.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::buildDir;
using testsupport::Child;
using testsupport::readFile;

fs::path homeDir() {
    return std::getenv("CORVANA_HOME");  // a fresh one per test process
}

bool sawRequest(const peers::SocialPeer& peer, const std::string& path) {
    for (const auto& r : peer.requests())
        if (r.path == "/api/v2/" + path) return true;
    return false;
}

class SocialEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        peer = peers::SocialPeer::start();
        ASSERT_TRUE(peer);
        peer->setMessages("[]");  // no launch message over the home screen
    }

    // The peers' addresses, as scripts/run gives them.
    std::vector<std::string> environment() const {
        using peers::SocialPeer;
        return {"LANGUAGE=en",
                "CORVANA_SSO_HOST=" + peer->hostWithPort(SocialPeer::kSSOHost),
                "CORVANA_SOCIAL_HOST=" + peer->hostWithPort(SocialPeer::kSocialHost),
                "CORVANA_ADS_HOST=" + peer->hostWithPort(SocialPeer::kAdsHost),
                "CORVANA_RESOLVE=" + peer->resolveOverrides(),
                "CORVANA_CA_FILE=" + peer->caFile()};
    }

    // Runs corvana until the peer has seen `path` (or 60 s) and `settle` more, then quits it.
    std::string runUntilRequest(const std::string& path, const std::string& name,
                                std::chrono::milliseconds settle = {}) {
        fs::path script = homeDir().string() + "-" + name + ".txt";
        fs::path out = homeDir().string() + "-" + name + "-out.txt";
        std::ofstream(script) << "wait 600\nquit\n";
        EXPECT_TRUE(fs::exists(buildDir() / "corvana"));
        Child app({(buildDir() / "corvana").string(), "--script", script.string()}, environment(),
                  out);
        EXPECT_TRUE(app.started());
        for (int i = 0; i < 600 && !sawRequest(*peer, path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(settle);
        return readFile(out);
    }

    // Runs corvana on a script to its end; the exit status (none after 150 s) and transcript.
    std::pair<std::optional<int>, std::string> runScript(const std::string& name,
                                                         const std::string& commands) {
        fs::path script = homeDir().string() + "-" + name + ".txt";
        fs::path out = homeDir().string() + "-" + name + "-out.txt";
        std::ofstream(script) << commands;
        Child app({(buildDir() / "corvana").string(), "--script", script.string()}, environment(),
                  out);
        EXPECT_TRUE(app.started());
        auto status = app.waitFor(std::chrono::seconds(150));
        return {status, readFile(out)};
    }

    std::unique_ptr<peers::SocialPeer> peer;
};

TEST_F(SocialEndToEnd, TheLaunchRegistersTheDeviceWithItsParameters) {
    std::string out = runUntilRequest("device/register", "register");
    ASSERT_TRUE(sawRequest(*peer, "device/register")) << out;
    for (const auto& r : peer->requests()) {
        if (r.path != "/api/v2/device/register") continue;
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("host").rfind(peers::SocialPeer::kSSOHost, 0), 0u);
        for (const char* key : {"\"app_bundle_id\"", "\"app_version\"", "\"lang\"", "\"timezone\""})
            EXPECT_NE(r.body.find(key), std::string::npos) << key << " in " << r.body;
    }
}

TEST_F(SocialEndToEnd, AKeptUserSignsInSilentlyAtLaunch) {
    // The user signed in on an earlier run: the session is kept under the home screen's key.
    QVSSession kept("QVSocialClientUser_lastUser");
    kept.email = "ann@halvio.test";
    kept.password = peers::SocialPeer::kSeedPassword;
    kept.deviceId = "peer-device-earlier";
    kept.saveToSecureStore();
    ASSERT_TRUE(base::UserDefaults::standard()->synchronize().ok());

    std::string out = runUntilRequest("user/info", "signin");
    ASSERT_TRUE(sawRequest(*peer, "user/info")) << out;
    bool loggedIn = false, sentCookie = false;
    for (const auto& r : peer->requests()) {
        if (r.path == "/api/v2/user/login")
            loggedIn = r.body.find("ann@halvio.test") != std::string::npos &&
                       r.body.find("\"device_id\"") != std::string::npos;
        if (r.path == "/api/v2/user/info")
            sentCookie = r.header("cookie").find("user_session_key=") != std::string::npos;
    }
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(sentCookie) << "the session cookie of the login goes with the next request";
}

// The SSO server answers the silent sign-in with a redirect to plain HTTP on another host: the
// password goes nowhere else and the user stays signed out.
TEST_F(SocialEndToEnd, ASignInRedirectedElsewhereSendsThePasswordNowhere) {
    QVSSession kept("QVSocialClientUser_lastUser");
    kept.email = "ann@halvio.test";
    kept.password = peers::SocialPeer::kSeedPassword;
    kept.deviceId = "peer-device-earlier";
    kept.saveToSecureStore();
    ASSERT_TRUE(base::UserDefaults::standard()->synchronize().ok());
    peer->redirectElsewhere("user/login", 307, peers::SocialPeer::Elsewhere::PlainHttp);

    std::string out = runUntilRequest("user/login", "redirected", std::chrono::seconds(3));
    ASSERT_TRUE(sawRequest(*peer, "user/login")) << out;
    EXPECT_TRUE(peer->elsewhereRequests().empty());
    EXPECT_FALSE(sawRequest(*peer, "user/info")) << "not signed in";
}

TEST_F(SocialEndToEnd, AKeptFacebookUserWithoutAFacebookSessionStaysSignedOut) {
    QVSSession kept("QVSocialClientUser_lastUser");
    kept.email = "bo@halvio.test";
    kept.facebookId = "fb-2";
    kept.deviceId = "peer-device-earlier";
    kept.saveToSecureStore();
    ASSERT_TRUE(base::UserDefaults::standard()->synchronize().ok());

    auto [status, transcript] = runScript("facebook", "wait 8\nquit\n");
    EXPECT_EQ(status, 0) << transcript;

    ASSERT_TRUE(sawRequest(*peer, "device/register")) << transcript;
    EXPECT_FALSE(sawRequest(*peer, "user/login_facebook")) << "no Facebook token to send";
    EXPECT_FALSE(sawRequest(*peer, "user/login"));
    // The failed silent sign-in changed nothing of what was kept.
    auto stored = QVSSecureStore::dictionaryForKey("QVSocialClientUser_lastUser");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["fbUserId"], base::Value("fb-2"));
    EXPECT_EQ((*stored)["email"], base::Value("bo@halvio.test"));
}

// The home screen's photo strip shows the peer's pictures; a tap opens the photo over the feed.
TEST_F(SocialEndToEnd, TheHomeStripShowsThePeersPhotosAndATapOpensTheFeed) {
    QVSSession kept("QVSocialClientUser_lastUser");
    kept.email = "ann@halvio.test";
    kept.password = peers::SocialPeer::kSeedPassword;
    kept.deviceId = "peer-device-earlier";
    kept.saveToSecureStore();
    ASSERT_TRUE(base::UserDefaults::standard()->synchronize().ok());

    // A screen pushed over the feed shows the social back button, which goes back to the feed.
    // The kept user's silent sign-in has ended well before the tap.
    auto [status, transcript] = runScript("strip",
                                          "until 60 Photo 101\n"
                                          "wait 5\n"
                                          "tap Photo 101\n"
                                          "until 30 Back\n"
                                          "back\n"
                                          "until 30 Feed\n"
                                          "quit\n");
    ASSERT_TRUE(status.has_value()) << transcript;
    EXPECT_EQ(*status, 0) << transcript;
    EXPECT_NE(transcript.find("ImageView (0,0 88x88) image="), std::string::npos)
        << "thumbnails shown";
    EXPECT_NE(transcript.find("'feedButton'"), std::string::npos) << "the feed";
    EXPECT_NE(transcript.find("ImageView [Photo 101]"), std::string::npos) << "the photo screen";
    bool thumbnails = false;
    for (const auto& r : peer->imageRequests()) thumbnails |= r.path == "/images/photo_101_s.jpg";
    EXPECT_TRUE(thumbnails);
}

// Signed out, the home strip's take-photo button opens the sign-in; Register pushes the account
// form, whose birthday row opens the date picker; the day picked there shows in the row.
TEST_F(SocialEndToEnd, RegisterFormTakesABirthdayFromTheDatePicker) {
    auto [status, transcript] = runScript("register",
                                          "until 60 takePhotoButton\n"
                                          "tap takePhotoButton\n"
                                          "until 30 Register\n"
                                          "tap Register\n"
                                          "until 30 Birthday\n"
                                          "tap Birthday\n"
                                          "until 30 Done\n"
                                          "pick 1990-05-17\n"
                                          "tap Done\n"
                                          "until 30 May 17, 1990\n"
                                          "quit\n");
    ASSERT_TRUE(status.has_value()) << transcript;
    EXPECT_EQ(*status, 0) << transcript;
    EXPECT_NE(transcript.find("DatePicker"), std::string::npos) << "the date picker showed";
    EXPECT_NE(transcript.find("date=1990-05-17"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("text=\"May 17, 1990\""), std::string::npos) << "the row shows it";
}

}  // namespace
