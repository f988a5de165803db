#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Value.h"

namespace svc {

// A Google Analytics tracker for one property: fields set on it stay set and go with every
// later hit; `send` sends one hit built with the GoogleAnalytics helpers.
class GATracker {
  public:
    virtual ~GATracker() = default;
    // Sets a field ("&cd", "&cd1"); none clears it.
    virtual void set(const std::string& field, std::optional<std::string> value) = 0;
    virtual void send(const base::Dictionary& hit) = 0;
    virtual void setAllowIDFACollection(bool allow) = 0;
};

// The Google Analytics client library as the analytics facade uses it. The dispatch interval
// and the log level are settings of the library as a whole. The first tracker created becomes
// the default tracker, which every hit of the application goes to.
class GoogleAnalytics {
  public:
    static constexpr const char* kScreenNameField = "&cd";
    static constexpr const char* kHitTypeField = "&t";
    static constexpr const char* kTrackingIdField = "&tid";
    static constexpr int kLogLevelVerbose = 4;

    virtual ~GoogleAnalytics() = default;

    virtual void setDispatchInterval(double seconds) = 0;
    virtual void setLogLevel(int level) = 0;
    // The tracker of a property, created on first use.
    virtual std::shared_ptr<GATracker> trackerWithTrackingId(const std::string& trackingId) = 0;
    // None until a tracker was created.
    virtual std::shared_ptr<GATracker> defaultTracker() = 0;

    // The library the process uses: a recording stand-in unless one was installed.
    static std::shared_ptr<GoogleAnalytics> shared();
    static void setShared(std::shared_ptr<GoogleAnalytics> library);  // null: a fresh stand-in

    // Field names and hits as the library spells them.
    static std::string customDimension(int index);  // "&cd1"
    static base::Dictionary createScreenView();     // {"&t": "screenview"}
    static base::Dictionary createEvent(const std::string& category, const std::string& action,
                                        const std::string& label,
                                        std::optional<std::int64_t> value);
};

}  // namespace svc
