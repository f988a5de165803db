#include "app/launch/LaunchConfiguration.h"

#include <cstdlib>

namespace {
std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}
}  // namespace

std::string LaunchConfiguration::crmAppId() {
    return fromEnvironment("CORVANA_CRM_APP_ID", kDefaultCrmAppId);
}
std::string LaunchConfiguration::pushAppCode() {
    return fromEnvironment("CORVANA_PUSH_APP_CODE", kDefaultPushAppCode);
}
std::string LaunchConfiguration::crashReportIdentifier() {
    return fromEnvironment("CORVANA_CRASH_REPORT_ID", kDefaultCrashReportIdentifier);
}
std::string LaunchConfiguration::appStoreId() {
    return fromEnvironment("CORVANA_APP_STORE_ID", kDefaultAppStoreId);
}
std::string LaunchConfiguration::facebookAppId() {
    return fromEnvironment("CORVANA_FACEBOOK_APP_ID", kDefaultFacebookAppId);
}
std::string LaunchConfiguration::facebookNamespace() {
    return fromEnvironment("CORVANA_FACEBOOK_NAMESPACE", kDefaultFacebookNamespace);
}
