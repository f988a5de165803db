#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

// The application's keychain as the social client uses it: dictionaries by key in the device
// keychain (svc::Keychain: encrypted at rest, its key kept apart from the home). A plain store
// left by an earlier build (Library/QVSocial/secure-store.plist) is taken in on first use and
// deleted. Nothing of it is ever logged.
class QVSSecureStore {
  public:
    static std::string path();       // the keychain's file
    static std::string plainPath();  // Library/QVSocial/secure-store.plist, of earlier builds

    static std::optional<base::Dictionary> dictionaryForKey(std::string_view key);
    static bool setDictionary(const base::Dictionary& value, std::string_view key);
    static bool removeKey(std::string_view key);
    // True while the keychain stays closed (its key cannot be had): a read finds nothing of it.
    static bool isClosed();
    // Deletes the copy of an unreadable keychain set aside beside it (at a sign-out).
    static void removeSetAsideCopy();
};
