/*
 * Holds the process's analytics library in a replaceable slot and builds hits as plain
 * dictionaries. The helpers send nothing and touch no shared state: the caller passes their result
 * to a tracker's send().
 */
#include "platform/svc/GoogleAnalytics.h"

#include "platform/base/SharedSlot.h"
#include "platform/svc/RecordingGoogleAnalytics.h"

namespace svc {

namespace {

base::SharedSlot<GoogleAnalytics>& analyticsSlot() {
    static base::SharedSlot<GoogleAnalytics> slot(
        [] { return std::make_shared<RecordingGoogleAnalytics>(); });
    return slot;
}

}  // namespace

std::shared_ptr<GoogleAnalytics> GoogleAnalytics::shared() {
    return analyticsSlot().get();
}

void GoogleAnalytics::setShared(std::shared_ptr<GoogleAnalytics> library) {
    analyticsSlot().set(std::move(library));
}

std::string GoogleAnalytics::customDimension(int index) {
    // The index is not checked: 12 gives "&cd12".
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
    // The key is left out when there is no value, which keeps "none" apart from 0: category "ui",
    // action "tap", label "ok" and value 0 give five fields, without the value four.
    if (value) hit["&ev"] = base::Value(*value);
    return hit;
}

}  // namespace svc
