#include "platform/svc/GoogleAnalytics.h"

#include <mutex>

#include "platform/svc/RecordingGoogleAnalytics.h"

namespace svc {

namespace {

std::mutex& slotMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<GoogleAnalytics>& slot() {
    static std::shared_ptr<GoogleAnalytics> library;
    return library;
}

}  // namespace

std::shared_ptr<GoogleAnalytics> GoogleAnalytics::shared() {
    std::lock_guard lock(slotMutex());
    if (!slot()) slot() = std::make_shared<RecordingGoogleAnalytics>();
    return slot();
}

void GoogleAnalytics::setShared(std::shared_ptr<GoogleAnalytics> library) {
    std::lock_guard lock(slotMutex());
    slot() = std::move(library);
}

std::string GoogleAnalytics::customDimension(int index) {
    return "&cd" + std::to_string(index);
}

base::Dictionary GoogleAnalytics::createScreenView() {
    return base::Dictionary{{kHitTypeField, base::Value("screenview")}};
}

base::Dictionary GoogleAnalytics::createEvent(const std::string& category,
                                              const std::string& action, const std::string& label,
                                              std::optional<std::int64_t> value) {
    base::Dictionary hit{{kHitTypeField, base::Value("event")},
                         {"&ec", base::Value(category)},
                         {"&ea", base::Value(action)},
                         {"&el", base::Value(label)}};
    if (value) hit["&ev"] = base::Value(*value);
    return hit;
}

}  // namespace svc
