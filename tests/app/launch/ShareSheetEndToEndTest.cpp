// End to end: the share sheet and the activity share popup, reached by their terminal links,
// against the CRM peer (its redirect link) with WhatsApp installed: Copy, Mail and WhatsApp
// shares and their CRM share events, then the activity sheet cancelled.
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CrmPeers.h"
#include "ScriptRuns.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

fs::path source() {
    return fs::path(__FILE__).parent_path();
}

// The share events of the CRM log in order, as "314 copy".
std::vector<std::string> shareEvents(const std::string& log) {
    static const std::regex line(R"(event=(31[234]) .*social='([a-z]+)')");
    std::vector<std::string> out;
    std::istringstream lines(log);
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        if (std::regex_search(l, m, line)) out.push_back(m[1].str() + " " + m[2].str());
    }
    return out;
}

TEST(ShareSheetEndToEnd, CopyMailWhatsappAndTheActivitySheet) {
    const fs::path home = std::getenv("CORVANA_HOME");
    testsupport::CrmPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.start(home, source().parent_path().parent_path().parent_path() /
                                                  "peers" / "crm" / "run_shell.json"));
    testsupport::ScriptRun app;
    app.environment = peers.environment;
    app.environment.push_back("CORVANA_INSTALLED_APPS=whatsapp");
    app.environment.push_back("CORVANA_MAIL_ACCOUNT=1");
    app.fast = false;
    ASSERT_NO_FATAL_FAILURE(app.run(home, "share_sheet.script"));
    const std::string& transcript = app.transcript;

    EXPECT_NE(transcript.find("opened whatsapp://send?text="), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("https%3A%2F%2Fexample.com%2Fcorvana%2Fgo"), std::string::npos)
        << "the CRM's redirect link in the shared text";
    for (const char* excluded : {"Add to Reading List", "AirDrop"})
        EXPECT_EQ(transcript.find(excluded), std::string::npos) << excluded;
    // Each tile its own picture; the activity sheet shows its activities' pictures and what is
    // shared as the device does, without labels of its own.
    for (const char* tile : {"whatsapp", "sms", "mail", "copy"})
        EXPECT_NE(transcript.find(std::string("image=ssframework-social-") + tile),
                  std::string::npos)
            << tile;
    EXPECT_NE(transcript.find("activity=activity.mail"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("Item: "), std::string::npos);

    const std::string crm = readFile(peers.crmLog);
    EXPECT_EQ(shareEvents(crm),
              (std::vector<std::string>{"314 copy", "314 mail", "312 mail", "314 whatsapp"}))
        << crm;
}

}  // namespace
