#pragma once

// The social servers peer and the CRM peer (TLS, with a settings file), each a process of its own,
// and the environment that points corvana at both: one CA file for the two, the CRM host and
// port, and the loopback names of both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptRuns.h"
#include "support/ChildProcess.h"

namespace testsupport {

struct CrmPeers {
    // Starts both; their logs go beside `home`. Check with ASSERT_NO_FATAL_FAILURE. The ads
    // server's launch message stays off unless asked for; `crmOptions` go to the CRM peer.
    void start(const std::filesystem::path& home, const std::filesystem::path& settings,
               bool launchMessage = false, const std::vector<std::string>& crmOptions = {},
               const std::vector<std::string>& socialOptions = {}) {
        const std::filesystem::path build = buildDir();
        socialLog = home.string() + "-social.log";
        crmLog = home.string() + "-crm.log";
        std::vector<std::string> socialArgs{(build / "peers/social/social_peer").string()};
        if (!launchMessage) socialArgs.push_back("--no-messages");
        socialArgs.insert(socialArgs.end(), socialOptions.begin(), socialOptions.end());
        social = std::make_unique<Child>(socialArgs, std::vector<std::string>{}, socialLog);
        std::vector<std::string> crmArgs{(build / "peers/crm/crm_peer").string(),
                                         "--tls-port",
                                         "0",
                                         "--plain-port",
                                         "-1",
                                         "--host",
                                         "crm.corvana.test",
                                         "--settings",
                                         settings.string()};
        crmArgs.insert(crmArgs.end(), crmOptions.begin(), crmOptions.end());
        crm = std::make_unique<Child>(crmArgs, std::vector<std::string>{}, crmLog);
        ASSERT_TRUE(social->started());
        ASSERT_TRUE(crm->started());
        const std::string port = announced(crmLog, "TLS on 127.0.0.1:");
        const std::string crmCA = announced(crmLog, "CORVANA_CA_FILE=");
        ASSERT_FALSE(port.empty()) << readFile(crmLog);
        const std::string crmPort = port.substr(0, port.find(';'));
        // The social peer prints the environment that points the application at it.
        ASSERT_FALSE(announced(socialLog, "CORVANA_CA_FILE=").empty());
        std::string socialCA, socialResolve;
        std::istringstream socialLines(readFile(socialLog));
        for (std::string line; std::getline(socialLines, line);) {
            if (line.rfind("CORVANA_SSO_HOST=", 0) != 0) continue;
            std::istringstream words(line);
            for (std::string word; words >> word;) {
                if (word.rfind("CORVANA_CA_FILE=", 0) == 0)
                    socialCA = word.substr(16);
                else if (word.rfind("CORVANA_RESOLVE=", 0) == 0)
                    socialResolve = word.substr(16);
                else
                    environment.push_back(word);
            }
        }
        ASSERT_FALSE(socialCA.empty()) << readFile(socialLog);
        const std::filesystem::path caFile = home.string() + "-ca.pem";
        std::ofstream(caFile) << readFile(socialCA) << readFile(crmCA);
        environment.push_back("CORVANA_CA_FILE=" + caFile.string());
        environment.push_back("CORVANA_CRM_HOST=crm.corvana.test");
        environment.push_back("CORVANA_CRM_PORT=" + crmPort);
        environment.push_back("CORVANA_RESOLVE=crm.corvana.test:" + crmPort + ":127.0.0.1," +
                              socialResolve);
        environment.push_back("LANGUAGE=en");
        environment.push_back("CORVANA_LOG_SYSLOG=0");
    }

    // Ends both; `environment` still names them, so a launch finds them closed.
    void stop() {
        social.reset();
        crm.reset();
    }

    std::filesystem::path socialLog, crmLog;
    std::unique_ptr<Child> social, crm;
    std::vector<std::string> environment;
};

// Launches of corvana one after another on the test's home, against peers started once with the
// launch data's CRM settings: what a home keeps across launches and kills.
struct LaunchesOnOneHome {
    // Check with ASSERT_NO_FATAL_FAILURE.
    void start() {
        ASSERT_NO_FATAL_FAILURE(peers.start(home, launchData() / "crm_settings.json"));
        quit = quitScript(home);
    }
    // The transcript of a run of the script (a path, or a name in launchData()), which must end
    // cleanly.
    std::string run(const std::filesystem::path& script) {
        ScriptRun app;
        app.environment = peers.environment;
        app.run(home, script);
        return app.transcript;
    }
    // Plays the launch data's script `name` until its transcript holds `text`, then kills it;
    // the transcript so far.
    std::string killOnceShown(const std::string& name, const std::string& text) {
        return playThenKill(
            {"--script", (launchData() / name).string()}, peers.environment,
            home.string() + "-" + name + "-killed.txt",
            [&](const std::string& shown) { return shown.find(text) != std::string::npos; });
    }

    const std::filesystem::path home = std::getenv("CORVANA_HOME");
    CrmPeers peers;
    std::filesystem::path quit;
};

}  // namespace testsupport
