#pragma once

#include <string>
#include <vector>

#include "social/core/QVSTracker.h"

// The application's tracker of the social library's analytics callbacks. Least form: it keeps
// each call as a line ("trackPageWithTitle Feed"); the analytics and CRM forwarding come with
// the shell's own work.
class DXSocialTracker : public QVSTracker {
  public:
    void trackLike() override;
    void trackComment() override;
    void trackPhoto() override;
    void trackPageWithTitle(const std::string& title) override;
    void track(const std::string& event, const base::Value& properties,
               const base::Error* error) override;
    void trackStartRegistrationWithType(const std::string& type,
                                        const std::string& pageTitle) override;
    void trackCompleteRegistrationWithType(const std::string& type, int duration,
                                           const std::string& pageTitle) override;

    const std::vector<std::string>& calls() const { return calls_; }

  private:
    std::vector<std::string> calls_;
};
