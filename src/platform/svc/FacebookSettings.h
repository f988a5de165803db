#pragma once

#include <string>

namespace svc {

// The Facebook client library's process-wide settings. The client token is a key: kept in
// memory only and never logged.
class FacebookSettings {
  public:
    static std::string defaultAppID();
    static void setDefaultAppID(const std::string& appId);
    static std::string clientToken();
    static void setClientToken(const std::string& token);
    // Forgets both; for tests.
    static void reset();
};

}  // namespace svc
