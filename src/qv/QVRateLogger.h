#pragma once

#include <cstdint>
#include <string>

// The rate prompt's user actions as analytics events (QVEventsLogger::logger(), category
// "QVRate", action "touch"). Subclasses report them elsewhere as well.
class QVRateLogger {
  public:
    virtual ~QVRateLogger() = default;

    virtual void logNotNowButtonTouch();                      // "Rate Alert", "Not Now", 0
    virtual void logAppStoreRateRequestWithResult(bool yes);  // "Appstore Feedback", Yes 1 / No 0
    virtual void logStarRateWithValue(std::uint64_t stars);   // "Rate Alert", "star", stars
    virtual void logFeedbackFormWithResult(bool sent);  // "Testflight Feedback", Send / Cancel, 0
    virtual void logAppStoreRateClickWithUrl(const std::string&) {}  // a hook only
};
