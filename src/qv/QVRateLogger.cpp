/*
 * Maps each user action to a label and a number and passes them to `send`, the one place that adds
 * the shared category and action. Changing either there changes it for every event logged here.
 */
#include "qv/QVRateLogger.h"

#include "qv/QVEventsLogger.h"

namespace {

void send(const char* event, const char* label, std::int64_t value) {
    QVEventsLogger::logger()->logEvent(std::string(event), "QVRate", "touch", std::string(label),
                                       value);
}

}  // namespace

void QVRateLogger::logNotNowButtonTouch() {
    send("Rate Alert", "Not Now", 0);
}

void QVRateLogger::logAppStoreRateRequestWithResult(bool yes) {
    send("Appstore Feedback", yes ? "Yes" : "No", yes ? 1 : 0);
}

void QVRateLogger::logStarRateWithValue(std::uint64_t stars) {
    send("Rate Alert", "star", std::int64_t(stars));
}

void QVRateLogger::logFeedbackFormWithResult(bool sent) {
    send("Testflight Feedback", sent ? "Send" : "Cancel", 0);
}
