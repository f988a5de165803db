#include "app/shell/DXSocialTracker.h"

void DXSocialTracker::trackLike() {
    calls_.push_back("trackLike");
}

void DXSocialTracker::trackComment() {
    calls_.push_back("trackComment");
}

void DXSocialTracker::trackPhoto() {
    calls_.push_back("trackPhoto");
}

void DXSocialTracker::trackPageWithTitle(const std::string& title) {
    calls_.push_back("trackPageWithTitle " + title);
}

void DXSocialTracker::track(const std::string& event, const base::Value& properties,
                            const base::Error* error) {
    std::string line = "track " + event;
    if (!properties.isNull()) line += " " + properties.description();
    if (error) line += " error";
    calls_.push_back(std::move(line));
}

void DXSocialTracker::trackStartRegistrationWithType(const std::string& type,
                                                     const std::string& pageTitle) {
    calls_.push_back("trackStartRegistrationWithType " + type + " " + pageTitle);
}

void DXSocialTracker::trackCompleteRegistrationWithType(const std::string& type, int duration,
                                                        const std::string& pageTitle) {
    calls_.push_back("trackCompleteRegistrationWithType " + type + " " + std::to_string(duration) +
                     " " + pageTitle);
}
