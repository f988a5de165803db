#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/ObserverList.h"
#include "platform/base/Subscription.h"

namespace net {

// Whether the network can be reached, and how, from the system's interfaces and default route.
// A default route over a wireless or a wired interface counts as Wi-Fi, over a mobile modem
// (wwan, ppp, rmnet) as mobile data. Main thread.
class Reachability {
  public:
    enum Status : int {
        kUnknown = -1,
        kNotReachable = 0,
        kReachableViaWWAN = 1,
        kReachableViaWiFi = 2
    };
    using Observer = std::function<void(Status)>;

    static std::shared_ptr<Reachability> shared();
    Reachability() = default;
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // Unknown until the first refresh or monitoring start.
    Status networkReachabilityStatus() const { return status_; }
    bool isReachable() const {
        return status_ == kReachableViaWWAN || status_ == kReachableViaWiFi;
    }

    // Measures now; observers hear of a change.
    Status refresh();
    // Follows the system's link and route changes through a netlink socket on the main loop.
    void startMonitoring();
    void stopMonitoring();

    // Tests: a fixed status that measurements do not change; none returns to measuring.
    void setStatusOverride(std::optional<Status> status);

    // Observers are called on every change, in the order they were added, while their
    // subscriptions live.
    base::Subscription addObserver(Observer observer);

    // The status from the routing tables in `procNet` (normally /proc/net) and the interface
    // descriptions in `sysClassNet` (normally /sys/class/net).
    static Status measure(const std::string& procNet = "/proc/net",
                          const std::string& sysClassNet = "/sys/class/net");

  private:
    void update(Status status);
    Status status_ = kUnknown;
    std::optional<Status> override_;
    base::ObserverList<Status> observers_;
    int netlinkFd_ = -1;
    std::uint64_t source_ = 0;
};

}  // namespace net
