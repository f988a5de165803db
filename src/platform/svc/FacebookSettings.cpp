/*
 * Keeps both settings in one process-wide struct whose mutex each accessor takes, so they can be
 * called from several threads. The mutex is not recursive: an accessor must not call another while
 * holding it.
 */
#include "platform/svc/FacebookSettings.h"

#include <mutex>

#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

struct Settings {
    std::mutex mutex;
    std::string appId;
    std::string clientToken;
};

Settings& settings() {
    static base::SharedSlot<Settings> slot;
    return *slot.get();
}

}  // namespace

std::string FacebookSettings::defaultAppID() {
    std::lock_guard lock(settings().mutex);
    // The string is copied out before the guard unlocks, so the caller never reads shared memory.
    return settings().appId;
}

void FacebookSettings::setDefaultAppID(const std::string& appId) {
    std::lock_guard lock(settings().mutex);
    settings().appId = appId;
}

std::string FacebookSettings::clientToken() {
    std::lock_guard lock(settings().mutex);
    return settings().clientToken;
}

void FacebookSettings::setClientToken(const std::string& token) {
    std::lock_guard lock(settings().mutex);
    settings().clientToken = token;
}

void FacebookSettings::reset() {
    std::lock_guard lock(settings().mutex);
    settings().appId.clear();
    settings().clientToken.clear();
}

}  // namespace svc
