#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace net {

// One host-resolve override: connections to host:port go to address.
struct ResolveOverride {
    std::string host;
    int port = 0;
    std::string address;
    bool operator==(const ResolveOverride&) const = default;
};

// Process-wide transport settings shared by the HTTP client and the socket streams. Read from
// the environment on first use (CORVANA_CA_FILE, CORVANA_RESOLVE="host:port:address,...") and
// settable in code. Thread-safe. Certificate verification itself cannot be switched off.
class NetworkSettings {
  public:
    // PEM file of trusted authorities; empty means the system's store.
    static std::string caFile();
    static void setCAFile(const std::string& path);

    static std::vector<ResolveOverride> resolveOverrides();
    static void addResolveOverride(
        const ResolveOverride& entry);  // replaces one for the same host:port
    static void clearResolveOverrides();
    // Parses "host:port:address,..." (IPv6 addresses in brackets); malformed entries are skipped
    // with a log line.
    static std::vector<ResolveOverride> parseResolveList(const std::string& text);
    // The override address for host:port, or empty.
    static std::string resolvedAddress(const std::string& host, int port);

    // Re-reads the environment, dropping what was set in code.
    static void reloadFromEnvironment();
};

}  // namespace net
