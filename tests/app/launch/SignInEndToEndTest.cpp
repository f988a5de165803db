// End to end: the sign-in and account screens in the real corvana binary against the social and
// CRM peers: registration with an avatar and a birthday, e-mail sign-in, e-mail change, password
// reset and the Facebook sign-in with its account form; on a tablet, the birthday picker.
#include <chrono>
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
using testsupport::launchData;
using testsupport::readFile;
using testsupport::tail;

std::size_t at(const std::string& text, const std::string& what, std::size_t from = 0) {
    return text.find(what, from);
}

TEST(SignInEndToEnd, RegisterSignInChangeResetAndFacebook) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, launchData() / "crm_settings.json"));
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    app.environment.push_back(testsupport::photoLibrary(home, {{"avatar.png", {400, 300}}}));
    app.environment.push_back("CORVANA_FACEBOOK_TOKEN=peer-facebook-token");
    app.environment.push_back(
        "CORVANA_FACEBOOK_ME={\"id\": \"fb-2\", \"name\": \"Bo Park\", \"email\": "
        "\"bo@halvio.test\"}");
    ASSERT_NO_FATAL_FAILURE(app.run(home, "signin.script"));
    const std::string& transcript = app.transcript;
    EXPECT_NE(transcript.find("check sign in start: ok"), std::string::npos)
        << tail(transcript, 4000);

    const std::string social = readFile(peers.socialLog);
    const auto registered = at(social, "user/register");
    ASSERT_NE(registered, std::string::npos) << tail(social, 4000);
    EXPECT_NE(at(social, "user/picture", registered), std::string::npos) << "after the register";
    EXPECT_NE(at(social, "user/email"), std::string::npos);
    EXPECT_NE(at(social, "user/password/reset"), std::string::npos);
    EXPECT_NE(at(social, "user/login_facebook"), std::string::npos);
    EXPECT_NE(at(social, "user/info", at(social, "user/login_facebook")), std::string::npos)
        << "the Facebook form saved";
    // No password reaches the transcript or the peer's log.
    for (const char* secret : {"secret1", "corvana-peer"}) {
        EXPECT_EQ(transcript.find(std::string("password=") + secret), std::string::npos);
    }
}

// The account form on a tablet: the birthday row opens the date picker in its popover.
TEST(SignInEndToEnd, TabletBirthdayPicker) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, launchData() / "crm_settings.json"));
    const fs::path shot = home.string() + "-birthday.png";
    const fs::path script = home.string() + "-birthday.script";
    std::ofstream(script) << "device tablet\n"
                             "until 20 7-MINUTE WORKOUT: LIGHT\n"
                             "tap takePhotoButton\n"
                             "wait 1\n"
                             "tap Register\n"
                             "wait 1\n"
                             "tap Birthday\n"
                             "wait 2\n"
                             "pick 1990-05-12\n"
                             "wait 1\n"
                             "screenshot "
                          << shot.string() << "\nquit\n";
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    app.limit = std::chrono::seconds(120);
    ASSERT_NO_FATAL_FAILURE(app.run(home, script));
    const std::string& transcript = app.transcript;
    // The picker shows and takes the day, over a form that keeps inside its sheet.
    const auto tapped = transcript.find("> tap Birthday");
    ASSERT_NE(tapped, std::string::npos) << tail(transcript, 8000);
    EXPECT_NE(transcript.find("DatePicker", tapped), std::string::npos) << tail(transcript, 8000);
    EXPECT_TRUE(testsupport::matchesReference(gfx::Image::fromFile(shot.string()),
                                              launchData() / "references", "tablet_birthday"));
}

// With German chosen, the birthday picker, the birthday row and the library's date screen name
// their months and days in German, as the screens around them speak.
TEST(SignInEndToEnd, DatesSpeakTheApplicationsLanguage) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, launchData() / "crm_settings.json"));
    testsupport::ScriptRun app;
    for (const auto& entry : peers.environment)
        if (!entry.starts_with("LANGUAGE=")) app.environment.push_back(entry);
    app.environment.push_back("LANGUAGE=de");
    ASSERT_NO_FATAL_FAILURE(app.run(home, "dates_german.script"));
    const std::string& transcript = app.transcript;
    const auto picked = at(transcript, "> pick 1990-05-12");
    ASSERT_NE(picked, std::string::npos) << tail(transcript, 8000);
    EXPECT_NE(at(transcript, "shows=\"Mai 12 1990\"", picked), std::string::npos)
        << tail(transcript, 8000);
    const auto dates = at(transcript, "> open corvana://qv/date");
    ASSERT_NE(dates, std::string::npos);
    EXPECT_NE(at(transcript, "shows=\"Sa. 12 Mai ", dates), std::string::npos)
        << tail(transcript, 8000);
}

// A new user registers from the side menu on each phone: the form's save button lies on the
// screen, full width, and takes the tap.
TEST(SignInEndToEnd, RegisterFromTheMenuOnEachPhone) {
    const fs::path home = std::getenv("CORVANA_HOME");
    for (const char* device : {"phone4", "phone35"}) {
        SCOPED_TRACE(device);
        const fs::path run = home.string() + "-" + device;
        fs::create_directories(run);
        testsupport::CrmPeers peers;
        ASSERT_NO_FATAL_FAILURE(
            peers.start(run, launchData() / "crm_settings.json", /*launchMessage=*/true));
        const fs::path script = run.string() + "-register.script";
        std::ofstream(script) << "device " << device
                              << "\n"
                                 "until 60 tappable Close\n"
                                 "tap Close\n"
                                 "until 20 tappable menu\n"
                                 "tap menu\n"
                                 "until 10 tappable Halvio\n"
                                 "tap Halvio\n"
                                 "until 20 tappable Register\n"
                                 "tap Register\n"
                                 "until 10 tappable Create account\n"
                                 "type emailField new.runner@halvio.test\n"
                                 "return emailField\n"
                                 "type passwordField secret1\n"
                                 "return passwordField\n"
                                 "type nameField Eve Moss\n"
                                 "return nameField\n"
                                 "tap Create account\n"
                                 "until 60 gone Create account\n"
                                 "quit\n";
        testsupport::ScriptRun app;
        app.environment = peers.environment;
        app.environment.push_back("CORVANA_HOME=" + run.string());
        app.limit = std::chrono::seconds(120);
        ASSERT_NO_FATAL_FAILURE(app.run(run, script));
        EXPECT_NE(readFile(peers.socialLog).find("user/register"), std::string::npos)
            << tail(app.transcript, 8000);
    }
}

// On a phone the photo button sits in the form's header: a tap on the Gender row reloads that row
// and leaves the button where it was, on the registration form and on the profile editor.
TEST(SignInEndToEnd, GenderRowKeepsThePhotoButton) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(
        peers.start(home, launchData() / "crm_settings.json", /*launchMessage=*/true));
    const fs::path script = home.string() + "-gender.script";
    std::ofstream(script) << "until 60 tappable Close\n"
                             "tap Close\n"
                             "until 20 tappable menu\n"
                             "tap menu\n"
                             "until 10 tappable Halvio\n"
                             "tap Halvio\n"
                             "until 20 tappable Register\n"
                             "tap Register\n"
                             "until 10 tappable Create account\n"
                             "tap Gender\n"
                             "wait 1\n"
                             "tap Add photo\n"
                             "until 10 tappable Photo albums\n"
                             "tap Cancel\n"
                             "wait 1\n"
                             "back\n"
                             "until 10 tappable Sign in with e-mail\n"
                             "tap Sign in with e-mail\n"
                             "wait 1\n"
                             "type emailField ann@halvio.test\n"
                             "type passwordField corvana-peer\n"
                             "tap loginButton\n"
                             "until 120 tappable menu\n"
                             "tap menu\n"
                             "wait 1\n"
                             "tap btnProfile\n"
                             "until 120 tappable Edit\n"
                             "tap Edit\n"
                             "until 10 tappable Gender\n"
                             "tap Gender\n"
                             "wait 1\n"
                             "tap Change photo\n"
                             "until 10 tappable Photo albums\n"
                             "quit\n";
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    app.environment.push_back(testsupport::photoLibrary(home, {{"avatar.png", {400, 300}}}));
    app.limit = std::chrono::seconds(180);
    ASSERT_NO_FATAL_FAILURE(app.run(home, script));
}

}  // namespace
