#include "platform/svc/FacebookSession.h"

#include "platform/svc/RecordingFacebookSession.h"
#include "platform/svc/SharedSlot.h"

namespace svc {

namespace {
using Slot = SharedSlot<FacebookSession, RecordingFacebookSession>;
}  // namespace

std::shared_ptr<FacebookSession> FacebookSession::activeSession() {
    return Slot::get();
}

void FacebookSession::setActiveSession(std::shared_ptr<FacebookSession> session) {
    Slot::set(std::move(session));
}

}  // namespace svc
