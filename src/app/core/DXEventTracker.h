#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace base {
class Value;
}

// The application's analytics entry: numbered events and screen names, sent through the
// analytics facade (QVEventsLogger).
class DXEventTracker {
  public:
    struct EventParams {
        std::string category;
        std::string action;
        std::optional<std::string> label;  // none for rows 17 to 19: the caller gives it
    };

    static const std::map<std::uint32_t, EventParams>& eventParams();
    static void trackAction(std::uint32_t event);
    static void trackAction(std::uint32_t event, const std::string& value,
                            const std::optional<double>& number);
    static void trackScreen(const std::string& screenName);

    // The start-up of the analytics back-ends (the application's extension of the facade), with
    // the identifiers of AppConfiguration; none in debug mode.
    static constexpr int kGoogleAnalyticsDispatchPeriod = 10;
    static void setupWithLaunchOptions(const base::Value& launchOptions,
                                       const std::string& appStoreId);
};
