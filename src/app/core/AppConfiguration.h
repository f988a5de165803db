#pragma once

#include <string>

// Identifiers and keys the application core ships with, each overridable from the environment
// (a set, non-empty variable wins). Read on every call, so a test can set the environment first.
// These are secrets of the deployment: never log them.
class AppConfiguration {
  public:
    // Analytics back-ends started at launch. The Google Analytics property id and the
    // MobileAppTracking advertiser id are ours to choose: placeholders until the accounts exist.
    static constexpr const char* kDefaultGoogleAnalyticsPropertyId = "UA-00000000-1";
    static constexpr const char* kDefaultMATAdvertiserId = "000000";
    static constexpr const char* kDefaultMATConversionKey = "a7f03c9e5b1d84e2c6a0f97b3e5d1c08";
    static constexpr const char* kDefaultAppsFlyerDevKey = "Kp7RnXe3JtLm0YhaUv5Bsz";

    static std::string googleAnalyticsPropertyId();  // CORVANA_GA_PROPERTY_ID
    static std::string matAdvertiserId();            // CORVANA_MAT_ADVERTISER_ID
    static std::string matConversionKey();           // CORVANA_MAT_CONVERSION_KEY
    static std::string appsFlyerDevKey();            // CORVANA_APPSFLYER_DEV_KEY
};
