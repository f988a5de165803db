/*
 * Looks up each start-up identifier through base::environmentValue, pairing a variable name with
 * the header's default for it. The getters share no state and can be called in any order; a
 * variable renamed here must also be renamed in the header's comments.
 */
#include "app/launch/LaunchConfiguration.h"

#include "platform/base/Environment.h"

std::string LaunchConfiguration::crmAppId() {
    return base::environmentValue("CORVANA_CRM_APP_ID", kDefaultCrmAppId);
}
std::string LaunchConfiguration::pushAppCode() {
    return base::environmentValue("CORVANA_PUSH_APP_CODE", kDefaultPushAppCode);
}
std::string LaunchConfiguration::crashReportIdentifier() {
    return base::environmentValue("CORVANA_CRASH_REPORT_ID", kDefaultCrashReportIdentifier);
}
std::string LaunchConfiguration::appStoreId() {
    return base::environmentValue("CORVANA_APP_STORE_ID", kDefaultAppStoreId);
}
std::string LaunchConfiguration::facebookAppId() {
    return base::environmentValue("CORVANA_FACEBOOK_APP_ID", kDefaultFacebookAppId);
}
std::string LaunchConfiguration::facebookNamespace() {
    return base::environmentValue("CORVANA_FACEBOOK_NAMESPACE", kDefaultFacebookNamespace);
}
