#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

namespace svc {

// The application's keychain: dictionaries by key, kept in one file encrypted with AES-256-GCM
// (Library/Keychains/keychain.bin, 0600 in a 0700 folder, written atomically). Its key is kept
// apart from the home: in the desktop's Secret Service when a session bus offers one, else in a
// key file of its own (0600) in `keyFolder()`, so a copy of the home reveals nothing; the
// keychain's header records which of the two sealed it. The key is looked up once a process, the
// keyring on a worker thread; the main loop waits for it about a second at most (the launch's
// first read, which the sign-in needs, longer: see `prepare()`). While the key that sealed the
// keychain cannot be had (a keyring locked, not answering or not running, a key file that holds
// no key), the keychain is left untouched and what is saved is kept in memory, each save
// replacing its item as on an open keychain; the keyring is asked again every second meanwhile,
// and what was kept is written as soon as it gives the key. A change that changes nothing writes
// nothing. Main thread. A keychain that
// no key opens (damaged, its key gone) or that its entry keeps from being read (a link, not a
// file, too large, shut to its owner) counts as empty and is set aside
// (`keychain.bin.unreadable-<seconds>`) when it is replaced. One that cannot be read for a
// moment (out of descriptors, an I/O error), or another user's file, is closed, as above.
// Nothing of its items or key is ever logged.
class Keychain {
  public:
    // Posted on the main thread when what was kept in memory is written (or found to be there
    // already); its user info is the array of the names it held.
    static constexpr const char* kKeptItemsWrittenNotification = "KeychainKeptItemsWritten";

    static std::string path();
    // $CORVANA_KEYCHAIN_DIR, else $XDG_CONFIG_HOME/corvana-keychain, else
    // ~/.config/corvana-keychain; one key file a home, named after the home's path.
    static std::string keyFolder();
    static std::string keyFilePath();

    static std::optional<base::Dictionary> dictionaryForKey(std::string_view key);
    static bool setDictionary(const base::Dictionary& value, std::string_view key);
    // False when the change is only kept in memory, as the keychain cannot be written now.
    static bool removeKey(std::string_view key);

    // At a quit: writes what is kept in memory if the key can be had now, asking the keyring
    // again (waiting for it a second at most).
    static void writeKept();

    // True while a keychain is there that stays closed, as its key cannot be had: what is read
    // now is not what it holds.
    static bool isClosed();

    // Deletes the copies of an unreadable keychain that were set aside (at a sign-out: they may
    // hold a password); another user's entry is left.
    static void removeSetAsideCopy();

    // Begins the look-up of the key in the desktop's keyring on a worker thread, where the first
    // read would ask it; that read then waits for its answer (at most the look-up's own bound,
    // `SecretService::kAnswerSeconds` + `kStartSeconds`). For the start of a launch: a keyring
    // that is starting comes up meanwhile, and the sign-in is read.
    static void prepare();

    // Forgets the key and what is kept in memory, as a new process would start.
    static void resetForTesting();

    // Takes the items of a plain property-list store written by an earlier build into the
    // keychain (items already in the keychain win), then deletes the plain file.
    static void adoptPlainStore(const std::string& plistPath);
};

}  // namespace svc
