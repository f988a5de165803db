/*
 * Keeps the process's active session in one slot, with RecordingFacebookSession as the factory's
 * choice, and gives the class its one non-pure request a default body.
 */
#include "platform/svc/FacebookSession.h"

#include "platform/base/SharedSlot.h"
#include "platform/svc/RecordingFacebookSession.h"

namespace svc {

namespace {

base::SharedSlot<FacebookSession>& sessionSlot() {
    static base::SharedSlot<FacebookSession> slot(
        [] { return std::make_shared<RecordingFacebookSession>(); });
    return slot;
}

}  // namespace

std::shared_ptr<FacebookSession> FacebookSession::activeSession() {
    return sessionSlot().get();
}

bool FacebookSession::startCustomAudienceThirdPartyIdRequest(GraphHandler) {
    // A session class that does not override this request reports it as not started, and drops the
    // handler.
    return false;
}

void FacebookSession::setActiveSession(std::shared_ptr<FacebookSession> session) {
    sessionSlot().set(std::move(session));
}

}  // namespace svc
