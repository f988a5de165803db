/*
 * Checks the plain settings of QVFacebook and QVRate and how a list of permissions splits into
 * read and publish ones. The shared instances and the permissions provider outlive a single test,
 * so what one test sets there, another can see.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv/QVFacebook.h"
#include "qv/QVRate.h"

namespace {

using Names = std::vector<std::string>;

TEST(QVFacebook, OneSharedWrapperWithItsNamespace) {
    auto facebook = QVFacebook::defaultFacebook();
    EXPECT_EQ(facebook, QVFacebook::defaultFacebook());
    facebook->setAppNamespace("corvana_workouts");
    EXPECT_EQ(QVFacebook::defaultFacebook()->appNamespace(), "corvana_workouts");
}

TEST(QVFacebook, PermissionsSplitIntoReadAndPublish) {
    QVFacebook facebook;
    facebook.prepareWithPermissions(
        {"email", "publish_actions", "public_profile", "publish_stream"}, "http://host/object.php");
    EXPECT_EQ(facebook.ogObjectURL(), "http://host/object.php");
    // Both lists keep the order in which the permissions were given.
    EXPECT_EQ(facebook.readPermissons(), (Names{"email", "public_profile"}));
    EXPECT_EQ(facebook.publishPermissions(), (Names{"publish_actions", "publish_stream"}));
}

TEST(QVFacebook, ApplicationPermissionsWinForEveryWrapper) {
    QVFacebook given;
    given.setAppPermissions({"email"});
    EXPECT_EQ(given.appPermissions(), (Names{"email"}));

    // The provider is static and is asked for each wrapper, including "given", which was built
    // earlier and has a list of its own.
    QVFacebook::setAppPermissionsProvider([] {
        return Names{"public_profile", "publish_actions"};
    });
    QVFacebook fresh;
    const std::pair<const char*, const QVFacebook*> wrappers[] = {
        {"given", &given}, {"fresh", &fresh}, {"shared", QVFacebook::defaultFacebook().get()}};
    for (const auto& [name, wrapper] : wrappers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(wrapper->appPermissions(), (Names{"public_profile", "publish_actions"}));
        EXPECT_EQ(wrapper->readPermissons(), (Names{"public_profile"}));
    }
    // With the provider gone, the wrapper's own list shows again: it was overruled, not
    // overwritten.
    QVFacebook::resetForTesting();
    EXPECT_EQ(given.appPermissions(), (Names{"email"}));
}

TEST(QVRate, PlainSettingsOnTheSharedPrompt) {
    auto rate = QVRate::sharedInstance();
    // The defaults can only be seen before anything in this process has changed the shared prompt.
    EXPECT_FALSE(rate->forceToAppStore());
    EXPECT_FALSE(rate->shouldReplaceEUtoUSA());
    rate->setAppStoreID("1029384756");
    rate->setForceToAppStore(true);
    rate->setShouldReplaceEUtoUSA(true);
    auto same = QVRate::sharedInstance();
    EXPECT_EQ(same->appStoreID(), "1029384756");
    EXPECT_TRUE(same->forceToAppStore());
    EXPECT_TRUE(same->shouldReplaceEUtoUSA());
}

}  // namespace
