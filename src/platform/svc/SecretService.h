#pragma once

#include <optional>
#include <string>

namespace svc {

// The desktop's Secret Service (libsecret over the session bus), for the keychain's key. Asked
// only when a session bus is announced; libsecret is loaded on the first question, so a process
// that never opens the keychain never maps it. Thread-compatible; main thread in practice.
class SecretService {
  public:
    // Whether one may answer: a session bus is announced and libsecret loads.
    static bool isAvailable();
    // The secret stored under `account`, or none (none stored, or the service did not answer).
    static std::optional<std::string> lookup(const std::string& account);
    // Stores `secret` under `account`, labelled `label`; false when the service refused.
    static bool store(const std::string& account, const std::string& label,
                      const std::string& secret);
};

}  // namespace svc
