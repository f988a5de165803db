/*
 * Logs app events through the inherited recorder; an event's parameters stay nested under their
 * own key, so they cannot clash with "event".
 */
#include "platform/svc/RecordingFacebookAppEvents.h"

namespace svc {

void RecordingFacebookAppEvents::logEvent(const std::string& eventName,
                                          const base::Dictionary& parameters) {
    record("logEvent", base::Value::dictionary(
                           {{"event", eventName}, {"parameters", base::Value(parameters)}}));
}

void RecordingFacebookAppEvents::activateApp() {
    record("activateApp");
}

}  // namespace svc
