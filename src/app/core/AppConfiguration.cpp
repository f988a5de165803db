#include "app/core/AppConfiguration.h"

#include <cstdlib>

namespace {

std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

}  // namespace

std::string AppConfiguration::googleAnalyticsPropertyId() {
    return fromEnvironment("CORVANA_GA_PROPERTY_ID", kDefaultGoogleAnalyticsPropertyId);
}

std::string AppConfiguration::matAdvertiserId() {
    return fromEnvironment("CORVANA_MAT_ADVERTISER_ID", kDefaultMATAdvertiserId);
}

std::string AppConfiguration::matConversionKey() {
    return fromEnvironment("CORVANA_MAT_CONVERSION_KEY", kDefaultMATConversionKey);
}

std::string AppConfiguration::appsFlyerDevKey() {
    return fromEnvironment("CORVANA_APPSFLYER_DEV_KEY", kDefaultAppsFlyerDevKey);
}
