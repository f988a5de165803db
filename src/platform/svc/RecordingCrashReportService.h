#pragma once

#include <string>
#include <vector>

#include "platform/svc/CrashReportService.h"
#include "platform/svc/RecordedCall.h"

namespace svc {

// Keeps every call in order and the resulting state; sends nothing. The identifier is recorded
// as "set", never as its value.
class RecordingCrashReportService : public CrashReportService, public CallRecorder {
  public:
    void configureWithIdentifier(const std::string& identifier) override;
    void setSendsCrashReportsAutomatically(bool automatically) override;
    void setUpdateChecksEnabled(bool enabled) override;
    void setFeedbackOptions(const FeedbackOptions& options) override;
    void start() override;
    void submitFeedbackMessage(const std::string& text) override;

    const std::string& identifier() const { return identifier_; }
    bool sendsCrashReportsAutomatically() const { return automatic_; }
    bool updateChecksEnabled() const { return updateChecks_; }
    const FeedbackOptions& feedbackOptions() const { return feedback_; }
    bool isStarted() const { return started_; }
    // Refers to the live list, which grows with later messages; calls() returns a copy instead.
    const std::vector<std::string>& feedbackMessages() const { return feedbackMessages_; }

  private:
    std::string identifier_;
    bool automatic_ = false;
    // Update checks count as on until a call turns them off, unlike the other flags here.
    bool updateChecks_ = true;
    FeedbackOptions feedback_;
    bool started_ = false;
    std::vector<std::string> feedbackMessages_;
};

}  // namespace svc
