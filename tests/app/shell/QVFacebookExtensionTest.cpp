/*
 * Checks that setup hands the client token to FacebookSettings and readies the shared wrapper with
 * the application's permissions and object address. Token and host come from environment
 * variables, with built-in defaults, so the tests set or clear those before calling in.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/QVFacebookExtension.h"
#include "platform/svc/FacebookSettings.h"
#include "qv/QVFacebook.h"

namespace {

using Names = std::vector<std::string>;
const Names kAppPermissions = {"public_profile", "user_birthday", "email", "publish_actions"};

TEST(QVFacebookExtension, SetupGivesTheTokenAndPreparesTheSharedWrapper) {
    // Cleared so that the defaults are tested whatever the environment of the run holds.
    unsetenv(QVFacebookExtension::kClientTokenVariable);
    unsetenv(QVFacebookExtension::kWebContentHostVariable);
    QVFacebookExtension::setup();
    EXPECT_EQ(svc::FacebookSettings::clientToken(), QVFacebookExtension::kDefaultClientToken);
    auto facebook = QVFacebook::defaultFacebook();
    EXPECT_EQ(facebook->appPermissions(), kAppPermissions);
    EXPECT_EQ(facebook->ogObjectURL(), std::string("http://") +
                                           QVFacebookExtension::kDefaultWebContentHost +
                                           "/facebook/trekora/object.php");
}

TEST(QVFacebookExtension, EveryWrapperAnswersTheApplicationsPermissions) {
    QVFacebookExtension::setup();
    QVFacebook other;
    // Setting a list on one wrapper must not change its answer, which stays the application's four
    // permissions, split into three for reading and one for publishing.
    other.setAppPermissions({"email"});
    EXPECT_EQ(other.appPermissions(), kAppPermissions);
    EXPECT_EQ(other.readPermissons(), (Names{"public_profile", "user_birthday", "email"}));
    EXPECT_EQ(other.publishPermissions(), (Names{"publish_actions"}));
}

TEST(QVFacebookExtension, TokenAndHostComeFromTheEnvironmentWhenSet) {
    struct Case {
        const char* value;
        std::string token;
    };
    for (const Case& c :
         {Case{"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"},
          Case{"", QVFacebookExtension::kDefaultClientToken}}) {
        SCOPED_TRACE(c.value);
        setenv(QVFacebookExtension::kClientTokenVariable, c.value, 1);
        QVFacebookExtension::setup();
        EXPECT_EQ(svc::FacebookSettings::clientToken(), c.token);
    }
    // Setup is not run again after this, so the host must be read when the address is asked for.
    setenv(QVFacebookExtension::kWebContentHostVariable, "web.test:8080", 1);
    EXPECT_EQ(QVFacebookExtension::ogObjectURL(),
              "http://web.test:8080/facebook/trekora/object.php");
}

}  // namespace
