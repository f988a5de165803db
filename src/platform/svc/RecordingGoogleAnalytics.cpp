/*
 * Implements an analytics library that keeps its traffic in memory. The application gets trackers
 * by property id from the library object; each tracker holds its own fields and reports back to
 * the library, which logs the call and, for a send, stores the merged hit. Library state and each
 * tracker's fields have separate mutexes. Reading a tracker's fields through the library takes the
 * library's mutex first and the tracker's second, so tracker code must let go of its own mutex
 * before it calls the library.
 */
#include "platform/svc/RecordingGoogleAnalytics.h"

#include <algorithm>

namespace svc {

class RecordingGoogleAnalytics::Tracker : public GATracker {
  public:
    Tracker(std::weak_ptr<RecordingGoogleAnalytics> owner, std::string trackingId)
        : owner_(std::move(owner)), trackingId_(std::move(trackingId)) {}

    // An empty optional removes the field, and the log entry then has no "value"; an empty string
    // stays as a field of its own.
    void set(const std::string& field, std::optional<std::string> value) override {
        base::Dictionary args{{"field", base::Value(field)}};
        {
            std::lock_guard lock(mutex_);
            if (value) {
                fields_[field] = base::Value(*value);
                args["value"] = base::Value(*value);
            } else {
                fields_.erase(field);
            }
        }
        if (auto owner = owner_.lock()) owner->trackerCall(trackingId_, "set", std::move(args));
    }

    void send(const base::Dictionary& hit) override {
        base::Dictionary seen;
        {
            std::lock_guard lock(mutex_);
            seen = fields_;
        }
        // The hit is laid over a copy of the fields, so its values win for this send and the
        // tracker keeps its own: field "a" = "1" with hit "a" = "2" is seen as "2", and the next
        // send starts from "1" again. The tracking id goes in last and overrides both.
        for (const auto& [key, value] : hit) seen[key] = value;
        seen[GoogleAnalytics::kTrackingIdField] = base::Value(trackingId_);
        auto owner = owner_.lock();
        if (!owner) return;
        // The log gets the hit as the caller passed it; only the stored one is merged.
        owner->trackerCall(trackingId_, "send", {{"hit", base::Value(hit)}});
        owner->trackerHit(std::move(seen));
    }

    void setAllowIDFACollection(bool allow) override {
        if (auto owner = owner_.lock())
            owner->trackerCall(trackingId_, "setAllowIDFACollection",
                               {{"allow", base::Value(allow)}});
    }

    base::Dictionary fields() const {
        std::lock_guard lock(mutex_);
        return fields_;
    }

  private:
    std::weak_ptr<RecordingGoogleAnalytics> owner_;
    std::string trackingId_;
    mutable std::mutex mutex_;
    base::Dictionary fields_;
};

void RecordingGoogleAnalytics::setDispatchInterval(double seconds) {
    {
        std::lock_guard lock(mutex_);
        dispatchInterval_ = seconds;
    }
    record("setDispatchInterval", base::Value::dictionary({{"seconds", seconds}}));
}

void RecordingGoogleAnalytics::setLogLevel(int level) {
    {
        std::lock_guard lock(mutex_);
        logLevel_ = level;
    }
    record("setLogLevel", base::Value::dictionary({{"level", level}}));
}

std::shared_ptr<GATracker> RecordingGoogleAnalytics::trackerWithTrackingId(
    const std::string& trackingId) {
    std::shared_ptr<Tracker> tracker;
    {
        std::lock_guard lock(mutex_);
        auto& slot = trackers_[trackingId];
        // The weak pointer is empty unless a shared_ptr already owns this object, and the
        // tracker's calls would then be dropped. Asking again for an id returns the same tracker
        // with its fields intact.
        if (!slot) slot = std::make_shared<Tracker>(weak_from_this(), trackingId);
        // The first tracker requested stays the default; later ids don't replace it.
        if (!defaultTracker_) defaultTracker_ = slot;
        tracker = slot;
    }
    record("trackerWithTrackingId", base::Value::dictionary({{"trackingId", trackingId}}));
    return tracker;
}

std::shared_ptr<GATracker> RecordingGoogleAnalytics::defaultTracker() {
    std::lock_guard lock(mutex_);
    return defaultTracker_;
}

std::optional<double> RecordingGoogleAnalytics::dispatchInterval() const {
    std::lock_guard lock(mutex_);
    return dispatchInterval_;
}

std::optional<int> RecordingGoogleAnalytics::logLevel() const {
    std::lock_guard lock(mutex_);
    return logLevel_;
}

std::vector<base::Dictionary> RecordingGoogleAnalytics::hits() const {
    std::lock_guard lock(mutex_);
    return hits_;
}

// A number or other non-text value doesn't match, even if it would print the same. With no fields
// given, every hit counts.
std::size_t RecordingGoogleAnalytics::hitsWith(
    std::initializer_list<std::pair<std::string_view, std::string_view>> fields) const {
    std::lock_guard lock(mutex_);
    return std::count_if(hits_.begin(), hits_.end(), [&](const base::Dictionary& hit) {
        return std::all_of(fields.begin(), fields.end(), [&](const auto& field) {
            auto found = hit.find(std::string(field.first));
            return found != hit.end() && found->second.isString() &&
                   found->second.stringValue() == field.second;
        });
    });
}

std::optional<base::Dictionary> RecordingGoogleAnalytics::trackerFields(
    const std::string& trackingId) const {
    std::lock_guard lock(mutex_);
    auto it = trackers_.find(trackingId);
    if (it == trackers_.end()) return std::nullopt;
    return it->second->fields();
}

void RecordingGoogleAnalytics::trackerCall(const std::string& trackingId, std::string name,
                                           base::Dictionary args) {
    args["trackingId"] = base::Value(trackingId);
    record(std::move(name), base::Value(std::move(args)));
}

void RecordingGoogleAnalytics::trackerHit(base::Dictionary hit) {
    std::lock_guard lock(mutex_);
    hits_.push_back(std::move(hit));
}

}  // namespace svc
