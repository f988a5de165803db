#pragma once

#include <memory>
#include <string>

#include "platform/base/Value.h"

namespace svc {

// The Facebook client library's app events, as narrow as the analytics facade uses them.
class FacebookAppEvents {
  public:
    static constexpr const char* kEventNameCompletedRegistration =
        "fb_mobile_complete_registration";
    static constexpr const char* kParameterNameRegistrationMethod = "fb_registration_method";

    virtual ~FacebookAppEvents() = default;

    virtual void logEvent(const std::string& eventName, const base::Dictionary& parameters) = 0;
    // The application became active: counts an app launch.
    virtual void activateApp() = 0;

    // The library the process uses: a recording stand-in unless one was installed.
    static std::shared_ptr<FacebookAppEvents> shared();
    static void setShared(std::shared_ptr<FacebookAppEvents> library);  // null: a fresh stand-in
};

}  // namespace svc
