/*
 * Keeps one analytics logger in a slot of its own and sends page views and actions to it from
 * tasks on the main loop, where each task fetches the logger as it runs.
 */
#include "social/core/QVSocialLogger.h"

#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "qv/QVEventsLogger.h"
#include "social/core/QVSocialConfiguration.h"

namespace {

constexpr int kDispatchPeriod = 60;

base::SharedSlot<QVEventsLogger>& loggerSlot() {
    static base::SharedSlot<QVEventsLogger> slot;
    return slot;
}

}  // namespace

namespace QVSocialLogger {

std::shared_ptr<QVEventsLogger> socialLogger() {
    return loggerSlot().get();
}

void start() {
    socialLogger()->startGAN(QVSocialConfiguration::analyticsPropertyId(), kDispatchPeriod);
}

void logSocialScreenOpen(const std::optional<std::string>& screenName) {
    if (!screenName) return;
    // The string is copied into the task, because the caller's reference may be gone by the time
    // the main loop runs it.
    base::postToMain([name = *screenName] { socialLogger()->logPageview(name); });
}

void logSocialAction(const std::optional<std::string>& action,
                     const std::optional<std::string>& source) {
    if (!action || !source) return;
    base::postToMain(
        [action = *action, source = *source] { socialLogger()->logAction(action, source); });
}

}  // namespace QVSocialLogger
