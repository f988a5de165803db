/*
 * Turns numbered application events into category, action and label through a fixed table and
 * passes them to the shared analytics logger. Screen names skip the table and go straight to the
 * logger. The start-up method hands each back-end its identifiers from AppConfiguration.
 */
#include "app/core/DXEventTracker.h"

#include "app/core/AppConfiguration.h"
#include "platform/base/Value.h"
#include "qv/QVEventsLogger.h"

const std::map<std::uint32_t, DXEventTracker::EventParams>& DXEventTracker::eventParams() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::map<std::uint32_t, EventParams> table = {
        {0, {"workout", "select", "start"}},
        {1, {"app started", "app started", "app started"}},
        {2, {"workouts", "select", "Nevoria apps"}},
        {3, {"workouts", "select", "comming soon"}},
        {4, {"exercise", "select", "video"}},
        {5, {"exercise", "select", "audio"}},
        {6, {"setting", "select", "language"}},
        {7, {"setting", "select", "support"}},
        {8, {"setting", "select", "airplay mirroring"}},
        {9, {"setting", "select", "push"}},
        {10, {"menu", "select", "profile"}},
        {11, {"menu", "select", "home"}},
        {12, {"menu", "select", "setting"}},
        {13, {"menu", "select", "rate"}},
        {14, {"menu", "select", "achievements"}},
        {15, {"Halvio", "source", "menu"}},
        {16, {"Halvio", "source", "main"}},
        {17, {"workouts", "select", std::nullopt}},
        {18, {"workout", "select", std::nullopt}},
        {19, {"menu", "cross promo", std::nullopt}},
    };
    return table;
}

namespace {
// An unknown number gives empty parameters instead of an error, so the event is still logged, with
// an empty category and action and no label.
DXEventTracker::EventParams paramsOf(std::uint32_t event) {
    auto found = DXEventTracker::eventParams().find(event);
    return found == DXEventTracker::eventParams().end() ? DXEventTracker::EventParams{}
                                                        : found->second;
}
}  // namespace

void DXEventTracker::trackAction(std::uint32_t event) {
    auto p = paramsOf(event);
    QVEventsLogger::logger()->logEvent(std::nullopt, p.category, p.action, p.label, 0);
}

// The caller's value always replaces the table's label, even where a row has one. The number loses
// its fraction and counts as 0 when absent; it must fit 32 bits. For example, event 6 with "de"
// and 2.9 is logged as "setting", "select", "de", 2.
void DXEventTracker::trackAction(std::uint32_t event, const std::string& value,
                                 const std::optional<double>& number) {
    auto p = paramsOf(event);
    std::int32_t v = number ? static_cast<std::int32_t>(*number) : 0;
    QVEventsLogger::logger()->logEvent(std::nullopt, p.category, p.action, value, v);
}

void DXEventTracker::trackScreen(const std::string& screenName) {
    QVEventsLogger::logger()->logPageview(screenName);
}

void DXEventTracker::setupWithLaunchOptions(const base::Value&, const std::string& appStoreId) {
    auto logger = QVEventsLogger::logger();
    logger->startGA(AppConfiguration::googleAnalyticsPropertyId(), kGoogleAnalyticsDispatchPeriod,
                    false);
    logger->startMAT(AppConfiguration::matAdvertiserId(), AppConfiguration::matConversionKey(),
                     false);
    logger->startAppsFlyerWithAppleAppId(appStoreId, AppConfiguration::appsFlyerDevKey(), false);
    logger->setFacebookEventsEnabled(true);
}
