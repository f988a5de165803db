#pragma once

#include "platform/svc/FacebookAppEvents.h"
#include "platform/svc/RecordedCall.h"

namespace svc {

// Keeps every app event ("logEvent" {"event", "parameters"}, "activateApp"), in order; sends
// nothing.
class RecordingFacebookAppEvents : public FacebookAppEvents, public CallRecorder {
  public:
    void logEvent(const std::string& eventName, const base::Dictionary& parameters) override;
    void activateApp() override;
};

}  // namespace svc
