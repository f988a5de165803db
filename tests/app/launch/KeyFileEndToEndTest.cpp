// End to end: the sign-in kept in the keychain with its key in a key file (no Secret Service on
// a bus), and a named pipe put in the key file's place: the launch reaches its first screen all
// the same, signed out, and says why; with the key file back, the first sign-in is there. A
// signed-in later launch that quits at its first screen loads nothing that screen does not draw.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"
#include "platform/svc/Keychain.h"
#include "support/NamedPipe.h"

namespace {

namespace fs = std::filesystem;

class KeyFileEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(peers.start(home, testsupport::launchData() / "crm_settings.json"));
    }
    testsupport::ScriptRun app() const {
        testsupport::ScriptRun run;
        run.environment = peers.environment;
        run.environment.push_back(testsupport::photoLibrary(home, {{"beach.png", {400, 300}}}));
        // A launch held by the pipe ends here rather than holding the suite.
        run.limit = std::chrono::seconds(180);
        return run;
    }

    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
};

TEST_F(KeyFileEndToEnd, APipeInPlaceOfTheKeyFileHoldsNoLaunchUp) {
    auto first = app();
    ASSERT_NO_FATAL_FAILURE(first.run(home, "keyring_signin.script"));
    const fs::path keyFile = svc::Keychain::keyFilePath();
    ASSERT_TRUE(fs::is_regular_file(keyFile)) << "the key went to a key file";

    const fs::path keptKey = home.string() + "-kept.key";
    fs::rename(keyFile, keptKey);
    {
        testsupport::NamedPipe pipe(keyFile.string());
        ASSERT_TRUE(pipe.made());
        auto piped = app();
        ASSERT_NO_FATAL_FAILURE(piped.run(home, "keyring_signin.script"));
        EXPECT_NE(piped.transcript.find("is not a file or folder of this user's own"),
                  std::string::npos);
        EXPECT_FALSE(pipe.heldAReader());
    }

    fs::remove(keyFile);
    fs::rename(keptKey, keyFile);
    auto again = app();
    ASSERT_NO_FATAL_FAILURE(again.run(home, "keyring_signed_in.script"));
}

// A signed-in home with the CRM's settings (offers, other applications in the side menu): a
// later launch that quits at its first screen loads no TLS, HTTP, text or hash library (the
// loader's report is in its transcript): the keychain, the servers and the closed menu wait for
// that screen, and the strip's digests are linked in. The next launch finds the sign-in again.
TEST_F(KeyFileEndToEnd, ASignedInLaterLaunchLoadsNothingItsFirstScreenDoesNotDraw) {
    auto first = app();
    ASSERT_NO_FATAL_FAILURE(first.run(home, "keyring_signin.script"));
    const fs::path quit = testsupport::quitScript(home);
    auto later = app();
    later.environment.push_back("LD_DEBUG=files");
    ASSERT_NO_FATAL_FAILURE(later.run(home, quit));
    EXPECT_NE(later.transcript.find("libc.so"), std::string::npos) << "no loader report";
    for (const char* library :
         {"libssl.so", "libcurl.so", "libpango-1.0.so", "libfontconfig.so", "libnettle.so"}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(later.transcript.find(library), std::string::npos)
            << testsupport::tail(later.transcript, 6000);
    }

    auto again = app();
    ASSERT_NO_FATAL_FAILURE(again.run(home, "keyring_signed_in.script"));
}

}  // namespace
