#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

namespace svc {

// The application's keychain: dictionaries by key, kept in one file encrypted with AES-256-GCM
// (Library/Keychains/keychain.bin, 0600 in a 0700 folder, written atomically). Its key is kept
// apart from the home: in the desktop's Secret Service when a session bus offers one, else in a
// key file of its own (0600) in `keyFolder()`, so a copy of the home reveals nothing. The key is
// looked up once a process. An unreadable keychain (damaged, or its key gone) counts as empty and
// is set aside (`keychain.bin.unreadable`) when it is replaced; while the service that holds its
// key fails (locked, not answering), nothing is replaced and what is saved is kept in memory
// until the key can be had. Nothing of its items or key is ever logged.
class Keychain {
  public:
    static std::string path();
    // $CORVANA_KEYCHAIN_DIR, else $XDG_CONFIG_HOME/corvana-keychain, else
    // ~/.config/corvana-keychain; one key file a home, named after the home's path.
    static std::string keyFolder();
    static std::string keyFilePath();

    static std::optional<base::Dictionary> dictionaryForKey(std::string_view key);
    static bool setDictionary(const base::Dictionary& value, std::string_view key);
    static bool removeKey(std::string_view key);

    // Forgets the key and what is kept in memory, as a new process would start.
    static void resetForTesting();

    // Takes the items of a plain property-list store written by an earlier build into the
    // keychain (items already in the keychain win), then deletes the plain file.
    static void adoptPlainStore(const std::string& plistPath);
};

}  // namespace svc
