#pragma once

#include <string>

namespace svc {

// The desktop's Secret Service (libsecret over the session bus), for the keychain's key. Asked
// only when a session bus is announced; libsecret is loaded on the first question, so a process
// that never opens the keychain never maps it. The bus first says whose the service's name is: a
// keyring that is not there is no service, one whose daemon is stopped has failed at once, one
// that D-Bus is starting (or that started a moment ago) is given `kStartSeconds`, and one that
// runs `kAnswerSeconds`; a service that does not answer by then has failed (hung).
// Thread-compatible: the keychain asks from its worker thread, one question at a time.
class SecretService {
  public:
    static constexpr double kAnswerSeconds = 0.8;
    static constexpr double kStartSeconds = 6;

    // What a look-up found. `NoService`: no session bus, or no Secret Service on it. `Failed`:
    // the service answered with an error, holds the secret in a locked keyring, is stopped, or
    // did not answer in time; the secret may well be there.
    struct Lookup {
        enum class Outcome { Found, NotStored, NoService, Failed };
        Outcome outcome = Outcome::NoService;
        std::string secret;  // when found
    };

    // Whether one may answer: a session bus is announced and libsecret loads.
    static bool isAvailable();
    // The secret stored under `account`. Never unlocks a keyring (that would prompt). `quiet`:
    // what went wrong is not logged (a question asked again and again while a keyring is locked).
    static Lookup lookup(const std::string& account, bool quiet = false);
    // Stores `secret` under `account`, labelled `label`; false when the service refused or did
    // not answer within `kStartSeconds`.
    static bool store(const std::string& account, const std::string& label,
                      const std::string& secret);
    // The process quits: the question in flight is given up at once (Failed, and nothing logged),
    // and so is any later one. Any thread.
    static void giveUp();
    // Asks again after `giveUp`, for tests.
    static void resumeForTesting();
};

}  // namespace svc
