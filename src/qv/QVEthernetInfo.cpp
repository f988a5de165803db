/*
 * Finds a network interface's hardware address by listing the system's interfaces and keeping
 * those with a six-byte link-level address. A configured name is looked up directly; without one,
 * the first interface that is not loopback is taken. An object keeps what it read when it was
 * built, while the static calls list the interfaces anew each time.
 */
#include "qv/QVEthernetInfo.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <cstdio>
#include <map>

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "qv/QVConfiguration.h"

namespace {

std::string format(const unsigned char* bytes) {
    // Twelve digits, five colons and the closing null make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5]);
    return text;
}

// The six-byte link-level addresses of the interfaces, by name.
struct LinkAddress {
    std::string mac;
    bool loopback = false;
};

std::map<std::string, LinkAddress> linkAddresses() {
    std::map<std::string, LinkAddress> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        LOG_WARNING("ethernet info: cannot list the network interfaces");
        return found;
    }
    for (auto* entry = list; entry; entry = entry->ifa_next) {
        // An entry may have no address, so that test comes before the family is read. Only
        // AF_PACKET entries hold a `sockaddr_ll`, which the cast below relies on.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // `format` reads exactly six bytes, so other lengths are left out.
        if (link->sll_halen != 6) continue;
        found[entry->ifa_name] = {format(link->sll_addr), (entry->ifa_flags & IFF_LOOPBACK) != 0};
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

QVEthernetInfo::QVEthernetInfo() : mac_(getMacAddress()) {}

std::shared_ptr<QVEthernetInfo> QVEthernetInfo::ethernetInfo() {
    static base::SharedSlot<QVEthernetInfo> slot;
    return slot.get();
}

std::optional<std::string> QVEthernetInfo::getMacAddress() {
    return getMacAddress(QVConfiguration::ethernetInterfaceName());
}

std::optional<std::string> QVEthernetInfo::getMacAddress(const std::string& interfaceName) {
    auto addresses = linkAddresses();
    if (!interfaceName.empty()) {
        auto it = addresses.find(interfaceName);
        // A named interface that is not found gives none; there is no fallback to another one.
        if (it == addresses.end()) return std::nullopt;
        return it->second.mac;
    }
    // The map is ordered by name, so "eth0" comes before "wlan0" whatever order the system lists
    // them in.
    for (const auto& [name, address] : addresses) {
        if (!address.loopback) return address.mac;
    }
    return std::nullopt;
}
