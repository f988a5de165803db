#include "platform/svc/FacebookSession.h"

#include <mutex>

#include "platform/svc/RecordingFacebookSession.h"

namespace svc {

namespace {

std::mutex& slotMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<FacebookSession>& slot() {
    static std::shared_ptr<FacebookSession> session;
    return session;
}

}  // namespace

std::shared_ptr<FacebookSession> FacebookSession::activeSession() {
    std::lock_guard lock(slotMutex());
    if (!slot()) slot() = std::make_shared<RecordingFacebookSession>();
    return slot();
}

void FacebookSession::setActiveSession(std::shared_ptr<FacebookSession> session) {
    std::lock_guard lock(slotMutex());
    slot() = std::move(session);
}

}  // namespace svc
