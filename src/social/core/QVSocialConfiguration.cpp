/*
 * Resolves host names, ids and addresses at call time from environment variables, falling back to
 * the header's constants, and keeps nothing between calls. The host getters return a bare host,
 * with its port if it has one; serverName turns such a host into an API base URL.
 */
#include "social/core/QVSocialConfiguration.h"

#include "platform/base/Environment.h"

std::string QVSocialConfiguration::ssoHost() {
    return base::environmentValue("CORVANA_SSO_HOST", kDefaultSSOHost);
}

std::string QVSocialConfiguration::socialHost() {
    return base::environmentValue("CORVANA_SOCIAL_HOST", kDefaultSocialHost);
}

std::string QVSocialConfiguration::adsHost() {
    return base::environmentValue("CORVANA_ADS_HOST", kDefaultAdsHost);
}

std::string QVSocialConfiguration::clickTrackerDomain() {
    return base::environmentValue("CORVANA_ADS_CLICK_DOMAIN", kDefaultClickTrackerDomain);
}

std::string QVSocialConfiguration::linkRedirectHost() {
    return base::environmentValue("CORVANA_ADS_LINK_HOST", kDefaultLinkRedirectHost);
}

std::string QVSocialConfiguration::supportEmail() {
    return base::environmentValue("CORVANA_SOCIAL_SUPPORT_EMAIL", kDefaultSupportEmail);
}

std::string QVSocialConfiguration::adsContentUrl() {
    return base::environmentValue("CORVANA_ADS_CONTENT_URL", "https://" + adsHost() + "/content/");
}

std::string QVSocialConfiguration::analyticsPropertyId() {
    return base::environmentValue("CORVANA_SOCIAL_GA_ID", kDefaultAnalyticsPropertyId);
}

bool QVSocialConfiguration::isConfigured() {
    // Overriding the other hosts alone leaves this false.
    return base::environmentValue("CORVANA_SSO_HOST").has_value();
}

std::string QVSocialConfiguration::serverName(const std::string& host) {
    return "https://" + host + "/api/v2";
}
