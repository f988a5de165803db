#pragma once

#include <string>

#include "social/core/QVSTracker.h"

// The application's tracker of the social library: page views to analytics and CRM event 100,
// registrations as "Registration" events, likes, comments and photos as CRM counters, and one
// analytics event per other library event (its name and outcome, never form values).
class DXSocialTracker : public QVSTracker {
  public:
    static constexpr unsigned kDXCRMPageViewEventId = 100;
    static constexpr const char* kRegistrationCategory = "Registration";
    static constexpr const char* kSocialCategory = "Social";
    static constexpr const char* kLikesCounter = "inspire_likes";
    static constexpr const char* kCommentsCounter = "inspire_comments";
    static constexpr const char* kPhotosCounter = "inspire_photos";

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
};
