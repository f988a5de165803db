/*
 * Each setter stores the value it is given and then logs the call, so the members show the latest
 * state while the log shows how it was reached. Nothing here makes one call depend on another:
 * settings made after start are stored and logged the same way.
 */
#include "platform/svc/RecordingCrashReportService.h"

namespace svc {

void RecordingCrashReportService::configureWithIdentifier(const std::string& identifier) {
    identifier_ = identifier;
    // Logs only whether an identifier was given: "abc" gives set true, an empty string gives set
    // false. The value itself goes to identifier_.
    record("configureWithIdentifier", base::Value::dictionary({{"set", !identifier.empty()}}));
}

void RecordingCrashReportService::setSendsCrashReportsAutomatically(bool automatically) {
    automatic_ = automatically;
    record("setSendsCrashReportsAutomatically",
           base::Value::dictionary({{"automatically", automatically}}));
}

void RecordingCrashReportService::setUpdateChecksEnabled(bool enabled) {
    updateChecks_ = enabled;
    record("setUpdateChecksEnabled", base::Value::dictionary({{"enabled", enabled}}));
}

void RecordingCrashReportService::setFeedbackOptions(const FeedbackOptions& options) {
    feedback_ = options;
    record("setFeedbackOptions",
           base::Value::dictionary(
               {{"showAlertOnIncomingMessages", options.showAlertOnIncomingMessages},
                {"requireUserName", options.requireUserName},
                {"requireUserEmail", options.requireUserEmail}}));
}

void RecordingCrashReportService::start() {
    started_ = true;
    record("start");
}

void RecordingCrashReportService::submitFeedbackMessage(const std::string& text) {
    feedbackMessages_.push_back(text);
    record("submitFeedbackMessage", base::Value::dictionary({{"message", text}}));
}

}  // namespace svc
