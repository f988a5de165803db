#pragma once

#include <memory>
#include <string>

namespace svc {

// The crash-report and feedback service's client library, as narrow as start-up uses it.
class CrashReportService {
  public:
    struct FeedbackOptions {
        bool showAlertOnIncomingMessages = true;
        bool requireUserName = true;
        bool requireUserEmail = true;
        bool operator==(const FeedbackOptions&) const = default;
    };

    virtual ~CrashReportService() = default;

    // The application's identifier with the service (a key: never logged).
    virtual void configureWithIdentifier(const std::string& identifier) = 0;
    // True: crash reports go out without asking the user.
    virtual void setSendsCrashReportsAutomatically(bool automatically) = 0;
    virtual void setUpdateChecksEnabled(bool enabled) = 0;
    virtual void setFeedbackOptions(const FeedbackOptions& options) = 0;
    virtual void start() = 0;
    // The feedback manager's message submission: one text, no attachments.
    virtual void submitFeedbackMessage(const std::string& text) = 0;

    // The library the process uses: a recording stand-in unless one was installed.
    static std::shared_ptr<CrashReportService> shared();
    static void setShared(std::shared_ptr<CrashReportService> service);  // null: a fresh stand-in
};

}  // namespace svc
