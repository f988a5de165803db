/*
 * Derives a network status from the kernel's routing tables: measure() finds the interface of a
 * default route and sorts it by name and wireless directory. refresh() measures, or takes the
 * override, and update() stores the result and tells observers when it differs. With monitoring
 * on, a netlink socket on the main loop triggers refresh(); the messages themselves are not
 * parsed.
 */
#include "platform/net/Reachability.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"

namespace net {

namespace {

Reachability::Status statusForInterface(const std::string& name, const std::string& sysClassNet) {
    // With the error code, exists() answers false on a failure instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(sysClassNet + "/" + name + "/wireless", ec) ||
        name.starts_with("wl"))
        return Reachability::kReachableViaWiFi;
    if (name.starts_with("ww") || name.starts_with("ppp") || name.starts_with("rmnet"))
        return Reachability::kReachableViaWWAN;
    return Reachability::kReachableViaWiFi;
}

// The interface of the first default route that is up, IPv4 first, or "".
std::string defaultRouteInterface(const std::string& procNet, bool& readable) {
    // readable separates the two empty results: no table could be opened (unknown) or no default
    // route was found (not reachable).
    readable = false;
    std::ifstream v4(procNet + "/route");
    if (v4) {
        readable = true;
        std::string line;
        std::getline(v4, line);  // column titles
        while (std::getline(v4, line)) {
            std::istringstream in(line);
            std::string iface, destination, gateway, flags;
            if (!(in >> iface >> destination >> gateway >> flags)) continue;
            unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
            // Flags are hexadecimal and the lowest bit means the route is up: "0003" passes,
            // "0002" does not.
            if (destination == "00000000" && (f & 1) && iface != "lo") return iface;
        }
    }
    std::ifstream v6(procNet + "/ipv6_route");
    if (v6) {
        readable = true;
        std::string line;
        while (std::getline(v6, line)) {
            std::istringstream in(line);
            std::vector<std::string> fields;
            std::string f;
            while (in >> f) fields.push_back(f);
            // A complete IPv6 line has ten fields: destination and prefix length come first, flags
            // ninth, interface last.
            if (fields.size() < 10) continue;
            unsigned long flags = std::strtoul(fields[8].c_str(), nullptr, 16);
            if (fields[0] == std::string(32, '0') && fields[1] == "00" && (flags & 1) &&
                fields[9] != "lo")
                return fields[9];
        }
    }
    return {};
}

}  // namespace

std::shared_ptr<Reachability> Reachability::shared() {
    static base::SharedSlot<Reachability> slot;
    return slot.get();
}

Reachability::~Reachability() {
    stopMonitoring();
}

Reachability::Status Reachability::measure(const std::string& procNet,
                                           const std::string& sysClassNet) {
    bool readable = false;
    std::string iface = defaultRouteInterface(procNet, readable);
    if (!readable) return kUnknown;
    if (iface.empty()) return kNotReachable;
    return statusForInterface(iface, sysClassNet);
}

Reachability::Status Reachability::refresh() {
    update(override_ ? *override_ : measure());
    return status_;
}

void Reachability::setStatusOverride(std::optional<Status> status) {
    override_ = status;
    refresh();
}

void Reachability::update(Status status) {
    if (status == status_) return;
    // Stored before the observers run, so one that asks for the status sees the new value.
    status_ = status;
    observers_.notify(status);
}

base::Subscription Reachability::addObserver(Observer observer) {
    return observers_.add(std::move(observer));
}

// A repeated call measures again but keeps the socket it has. After a failure netlinkFd_ is -1, so
// a later call tries again.
void Reachability::startMonitoring() {
    refresh();
    if (netlinkFd_ >= 0) return;
    netlinkFd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (netlinkFd_ < 0) {
        LOG_WARNING("reachability: no netlink socket; the status changes on refresh only");
        return;
    }
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR;
    if (::bind(netlinkFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        LOG_WARNING("reachability: cannot listen to route changes");
        ::close(netlinkFd_);
        netlinkFd_ = -1;
        return;
    }
    source_ = base::RunLoop::main().addFd(netlinkFd_, base::RunLoop::kRead, [this](unsigned) {
        char buf[8192];
        // Drains the non-blocking socket until recv fails; one refresh() then covers however many
        // changes were queued.
        while (::recv(netlinkFd_, buf, sizeof buf, 0) > 0) {
        }
        refresh();
    });
}

void Reachability::stopMonitoring() {
    if (netlinkFd_ < 0) return;
    // The source goes before the descriptor is closed: its callback holds a bare this, and the
    // loop must not watch a closed descriptor.
    base::RunLoop::main().removeFd(source_);
    ::close(netlinkFd_);
    netlinkFd_ = -1;
    source_ = 0;
}

}  // namespace net
