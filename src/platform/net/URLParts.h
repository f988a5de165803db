#pragma once

#include <optional>
#include <string>

namespace net {

// The pieces of an absolute http(s) address, as the network code needs them.
struct URLParts {
    std::string scheme;  // lower case
    std::string host;    // lower case, without brackets
    int port = 0;        // the explicit port or the scheme's default
    std::string path;    // "/" at least
    std::string query;   // without "?"

    static std::optional<URLParts> parse(const std::string& url);
    // `reference` (absolute or relative) resolved against `base`; empty when either is invalid.
    static std::string resolve(const std::string& base, const std::string& reference);
};

}  // namespace net
