#pragma once

#include <string>

// Where the social servers are, with environment overrides for tests and local runs. A host may
// carry a port ("sso.halvio.test:8443"). Read on every call, so a test can set the environment
// first.
class QVSocialConfiguration {
  public:
    // Placeholder host names; runs and tests point them at the peers.
    static constexpr const char* kDefaultSSOHost = "sso.halvio.test";
    static constexpr const char* kDefaultSocialHost = "social.halvio.test";
    static constexpr const char* kDefaultAdsHost = "ads.halvio.test";
    // The ads' click tracker (links on its numbered hosts "ad<N>.<domain>") and link-redirect
    // service.
    static constexpr const char* kDefaultClickTrackerDomain = "clicks.halvio.test";
    static constexpr const char* kDefaultLinkRedirectHost = "go.links.halvio.test";
    static constexpr const char* kDefaultSupportEmail = "support@halvio.test";
    // The social library's own analytics property (a placeholder; ours is not fixed).
    static constexpr const char* kDefaultAnalyticsPropertyId = "UA-00000000-2";

    static std::string ssoHost();              // CORVANA_SSO_HOST
    static std::string socialHost();           // CORVANA_SOCIAL_HOST
    static std::string adsHost();              // CORVANA_ADS_HOST
    static std::string clickTrackerDomain();   // CORVANA_ADS_CLICK_DOMAIN
    static std::string linkRedirectHost();     // CORVANA_ADS_LINK_HOST
    static std::string supportEmail();         // CORVANA_SOCIAL_SUPPORT_EMAIL
    static std::string analyticsPropertyId();  // CORVANA_SOCIAL_GA_ID
    // The base URL of the ad content host (pages and pictures of in-app messages):
    // CORVANA_ADS_CONTENT_URL, else "https://<ads host>/content/".
    static std::string adsContentUrl();

    // True when CORVANA_SSO_HOST names the servers. Without it the hosts are placeholders that
    // reach nothing, and the application leaves the device registration at launch out.
    static bool isConfigured();

    // "https://<host>/api/v2"
    static std::string serverName(const std::string& host);
};
