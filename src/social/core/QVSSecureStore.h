#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

// The application's private keychain: dictionaries by key in one binary property list that only
// the owner may read (0600, in a 0700 folder under Library), written atomically. Nothing of it is
// ever logged.
class QVSSecureStore {
  public:
    static std::string path();  // Library/QVSocial/secure-store.plist

    static std::optional<base::Dictionary> dictionaryForKey(std::string_view key);
    static bool setDictionary(const base::Dictionary& value, std::string_view key);
    static bool removeKey(std::string_view key);
};
