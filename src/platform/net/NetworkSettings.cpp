/*
 * Keeps one process-wide set of transport settings behind a mutex: a CA file path and a list of
 * host:port to address overrides. Whichever accessor runs first loads both from the environment,
 * and setters load before they change anything, so a later first read cannot overwrite what code
 * has set. Getters return copies, which stay valid after the lock is released.
 */
#include "platform/net/NetworkSettings.h"

#include <cstdlib>
#include <mutex>

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"

namespace net {

namespace {

struct State {
    std::mutex mutex;
    bool loaded = false;
    std::string caFile;
    std::vector<ResolveOverride> overrides;
};

State& state() {
    static base::SharedSlot<State> slot;
    return *slot.get();
}

// The caller holds s.mutex. Unset variables give an empty path and list, and loaded is set all the
// same, so the environment is not read again until reloadFromEnvironment() clears the flag.
void loadLocked(State& s) {
    if (s.loaded) return;
    s.loaded = true;
    const char* ca = std::getenv("CORVANA_CA_FILE");
    s.caFile = ca ? ca : "";
    const char* resolve = std::getenv("CORVANA_RESOLVE");
    s.overrides =
        resolve ? NetworkSettings::parseResolveList(resolve) : std::vector<ResolveOverride>{};
}

}  // namespace

std::string NetworkSettings::caFile() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    loadLocked(s);
    return s.caFile;
}

void NetworkSettings::setCAFile(const std::string& path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    loadLocked(s);
    s.caFile = path;
}

std::vector<ResolveOverride> NetworkSettings::resolveOverrides() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    loadLocked(s);
    return s.overrides;
}

void NetworkSettings::addResolveOverride(const ResolveOverride& entry) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    loadLocked(s);
    // An existing entry for the same host and port goes first, because resolvedAddress() returns
    // the first match and would otherwise keep finding the old address.
    std::erase_if(s.overrides, [&](const ResolveOverride& o) {
        return o.host == entry.host && o.port == entry.port;
    });
    s.overrides.push_back(entry);
}

void NetworkSettings::clearResolveOverrides() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    loadLocked(s);
    s.overrides.clear();
}

std::string NetworkSettings::resolvedAddress(const std::string& host, int port) {
    // The loop runs over a copy, so the mutex is not held here. Host names compare exactly, case
    // included.
    for (const auto& o : resolveOverrides())
        if (o.host == host && o.port == port) return o.address;
    return {};
}

void NetworkSettings::reloadFromEnvironment() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    loadLocked(s);
}

std::vector<ResolveOverride> NetworkSettings::parseResolveList(const std::string& text) {
    std::vector<ResolveOverride> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        std::size_t c1 = entry.find(':');
        // The first two colons split the entry, so the rest may hold an IPv6 address:
        // "a.test:443:[::1]" gives a.test, 443 and, once the brackets are off, ::1.
        std::size_t c2 = c1 == std::string::npos ? c1 : entry.find(':', c1 + 1);
        ResolveOverride o;
        if (c2 != std::string::npos) {
            o.host = entry.substr(0, c1);
            std::string port = entry.substr(c1 + 1, c2 - c1 - 1);
            o.address = entry.substr(c2 + 1);
            char* stop = nullptr;
            long p = port.empty() ? 0 : std::strtol(port.c_str(), &stop, 10);
            // strtol must consume the whole text: "80x" leaves the port at 0, which rejects the
            // entry below.
            if (stop && *stop == '\0' && p > 0 && p < 65536) o.port = int(p);
            if (o.address.size() > 2 && o.address.front() == '[' && o.address.back() == ']')
                o.address = o.address.substr(1, o.address.size() - 2);
        }
        if (o.host.empty() || o.port == 0 || o.address.empty() ||
            o.host.find_first_of(" \t/:") != std::string::npos ||
            o.address.find_first_of(" \t/[]") != std::string::npos) {
            LOG_WARNING("ignoring malformed resolve entry '{}'", entry);
            continue;
        }
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace net
