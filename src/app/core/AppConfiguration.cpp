/*
 * Looks up each identifier in the environment at the moment of the call and falls back to the
 * built-in default; nothing is cached, so a later change of a variable reaches the next caller.
 */
#include "app/core/AppConfiguration.h"

#include "platform/base/Environment.h"

std::string AppConfiguration::googleAnalyticsPropertyId() {
    return base::environmentValue("CORVANA_GA_PROPERTY_ID", kDefaultGoogleAnalyticsPropertyId);
}

std::string AppConfiguration::matAdvertiserId() {
    return base::environmentValue("CORVANA_MAT_ADVERTISER_ID", kDefaultMATAdvertiserId);
}

std::string AppConfiguration::matConversionKey() {
    return base::environmentValue("CORVANA_MAT_CONVERSION_KEY", kDefaultMATConversionKey);
}

std::string AppConfiguration::appsFlyerDevKey() {
    return base::environmentValue("CORVANA_APPSFLYER_DEV_KEY", kDefaultAppsFlyerDevKey);
}
