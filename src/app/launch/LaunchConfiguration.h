#pragma once

#include <string>

// The identifiers start-up hands to the libraries, in one place. Each can be overridden from
// the environment (a set, non-empty variable wins), read on every call. The crash-report
// identifier, the push code and the Facebook application id are keys: never log them.
class LaunchConfiguration {
  public:
    static constexpr const char* kDefaultCrmAppId = "b1d4a7e0c93f6a2d8b05e7c1";
    static constexpr const char* kDefaultPushAppCode = "E42B0-7A3C8";
    static constexpr const char* kDefaultCrashReportIdentifier = "c0a9f1e4b7d20c53a8f6e1b94d07c2a5";
    // Ours to choose: the store entry, the Facebook application and its namespace.
    static constexpr const char* kDefaultAppStoreId = "1046213579";
    static constexpr const char* kDefaultFacebookAppId = "718305264913572";
    static constexpr const char* kDefaultFacebookNamespace = "corvanafit";
    // The application's own URL scheme for internal links.
    static constexpr const char* kURLScheme = "corvana";

    static std::string crmAppId();               // CORVANA_CRM_APP_ID
    static std::string pushAppCode();            // CORVANA_PUSH_APP_CODE
    static std::string crashReportIdentifier();  // CORVANA_CRASH_REPORT_ID
    static std::string appStoreId();             // CORVANA_APP_STORE_ID
    static std::string facebookAppId();          // CORVANA_FACEBOOK_APP_ID
    static std::string facebookNamespace();      // CORVANA_FACEBOOK_NAMESPACE
};
