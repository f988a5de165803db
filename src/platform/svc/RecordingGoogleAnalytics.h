#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/svc/GoogleAnalytics.h"
#include "platform/svc/RecordedCall.h"

namespace svc {

// Keeps what the application asked of Google Analytics and sends nothing anywhere. Library
// calls ("setDispatchInterval", "setLogLevel", "trackerWithTrackingId") and tracker calls
// ("set", "send", "setAllowIDFACollection", each with "trackingId") go into one call log;
// `hits()` lists every sent hit as the server would have seen it: the tracker's fields at that
// moment, then the hit's own, plus "&tid". Make it with make_shared: its trackers refer back
// to it weakly.
class RecordingGoogleAnalytics : public GoogleAnalytics,
                                 public CallRecorder,
                                 public std::enable_shared_from_this<RecordingGoogleAnalytics> {
  public:
    void setDispatchInterval(double seconds) override;
    void setLogLevel(int level) override;
    std::shared_ptr<GATracker> trackerWithTrackingId(const std::string& trackingId) override;
    std::shared_ptr<GATracker> defaultTracker() override;

    std::optional<double> dispatchInterval() const;
    std::optional<int> logLevel() const;
    std::vector<base::Dictionary> hits() const;
    // How many hits carry every one of `fields` as that text.
    std::size_t hitsWith(
        std::initializer_list<std::pair<std::string_view, std::string_view>> fields) const;
    // The tracker's current fields (none for an unknown property).
    std::optional<base::Dictionary> trackerFields(const std::string& trackingId) const;

  private:
    class Tracker;
    friend class Tracker;
    void trackerCall(const std::string& trackingId, std::string name, base::Dictionary args);
    void trackerHit(base::Dictionary hit);

    mutable std::mutex mutex_;
    std::optional<double> dispatchInterval_;
    std::optional<int> logLevel_;
    std::map<std::string, std::shared_ptr<Tracker>> trackers_;
    std::shared_ptr<Tracker> defaultTracker_;
    std::vector<base::Dictionary> hits_;
};

}  // namespace svc
