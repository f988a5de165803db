/*
 * Forwards the social library's calls to two receivers and keeps no state of its own. Likes,
 * comments and photos raise counters on the default DXQVCManager, registrations and general events
 * go to QVEventsLogger, and a page view goes to both.
 */
#include "app/shell/DXSocialTracker.h"

#include "app/core/DXQVCManager.h"
#include "qv/QVEventsLogger.h"

void DXSocialTracker::trackLike() {
    DXQVCManager::defaultManager()->increaseDoubleCounter(kLikesCounter);
}

void DXSocialTracker::trackComment() {
    DXQVCManager::defaultManager()->increaseDoubleCounter(kCommentsCounter);
}

void DXSocialTracker::trackPhoto() {
    DXQVCManager::defaultManager()->increaseDoubleCounter(kPhotosCounter);
}

void DXSocialTracker::trackPageWithTitle(const std::string& title) {
    QVEventsLogger::logger()->logPageview(title);
    DXQVCManager::defaultManager()->trackEvent(kDXCRMPageViewEventId, std::nullopt,
                                               {{"title", title}});
}

// The event's name and whether it worked, with the error code; the properties may hold what a
// person typed into a form and are not sent.
void DXSocialTracker::track(const std::string& event, const base::Value&,
                            const base::Error* error) {
    // An error with code 404 gives the label "error 404"; a null error means success.
    std::string label = error ? "error " + std::to_string(error->code()) : "success";
    QVEventsLogger::logger()->logEvent(std::nullopt, kSocialCategory, event, label, 0);
}

// The registration type becomes the event's label, and the value is 0 because no time has passed
// yet.
void DXSocialTracker::trackStartRegistrationWithType(const std::string& type,
                                                     const std::string& pageTitle) {
    QVEventsLogger::logger()->logEvent(pageTitle, kRegistrationCategory, "Registration Initiated",
                                       type, 0);
}

// Same category and label as the start event, so the two can be matched; the duration is sent as
// the value.
void DXSocialTracker::trackCompleteRegistrationWithType(const std::string& type, int duration,
                                                        const std::string& pageTitle) {
    QVEventsLogger::logger()->logEvent(pageTitle, kRegistrationCategory, "Registration Completed",
                                       type, duration);
}
