#pragma once

#include <string>

namespace svc {

// The desktop's Secret Service (libsecret over the session bus), for the keychain's key. Asked
// only when a session bus is announced; libsecret is loaded on the first question, so a process
// that never opens the keychain never maps it. Every question is answered within
// `kAnswerSeconds`: a service that does not answer by then has failed. Thread-compatible; main
// thread in practice.
class SecretService {
  public:
    static constexpr double kAnswerSeconds = 0.8;

    // What a look-up found. `NoService`: no session bus, or no Secret Service on it. `Failed`:
    // the service answered with an error, holds the secret in a locked keyring, or did not
    // answer in time; the secret may well be there.
    struct Lookup {
        enum class Outcome { Found, NotStored, NoService, Failed };
        Outcome outcome = Outcome::NoService;
        std::string secret;  // when found
    };

    // Whether one may answer: a session bus is announced and libsecret loads.
    static bool isAvailable();
    // The secret stored under `account`. Never unlocks a keyring (that would prompt).
    static Lookup lookup(const std::string& account);
    // Stores `secret` under `account`, labelled `label`; false when the service refused or did
    // not answer.
    static bool store(const std::string& account, const std::string& label,
                      const std::string& secret);
};

}  // namespace svc
