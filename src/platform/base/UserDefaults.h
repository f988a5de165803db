#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace base {

// The application's settings: an XML property list at
// Library/Preferences/<bundle identifier>.plist. Lookups go through three layers: the values the
// application set, then the registered defaults, then the system's (only "AppleLanguages", taken
// from the environment's locale). Thread-safe.
//
// Language codes are "ll" or "ll-RR": a lower-case language and an upper-case region joined by a
// hyphen ("ru", "en-US"); "ru_RU.UTF-8" from the environment becomes "ru-RU".
class UserDefaults : public std::enable_shared_from_this<UserDefaults> {
  public:
    static constexpr const char* kAppleLanguagesKey = "AppleLanguages";
    static constexpr const char* kDefaultIdentifier = "com.nevoria.corvana";

    // A write that failed (a full disk) or settings not read yet are tried again this often while
    // the application runs; the values stay pending meanwhile.
    static constexpr double kWriteRetrySeconds = 5;

    // What the file may hold; a larger one is taken as malformed, unread.
    static constexpr std::uint64_t kMaxFileBytes = 4 << 20;

    // Loads the file at `path`; a missing file starts empty, a malformed or too large one is set
    // aside ("<path>.unreadable-<seconds>") and the object starts empty. A link or a pipe in its
    // place is not read, and the object starts empty; another user's file is neither read nor
    // replaced. A file that cannot be read now (its mode, out of descriptors, an I/O error) is
    // kept: the object starts empty, and nothing is written over the file until a later
    // `synchronize` has read it (what was set meanwhile then goes over what it held).
    explicit UserDefaults(std::string path);

    // The application's shared defaults, created on first use.
    static std::shared_ptr<UserDefaults> standard();
    // Drops the shared object (without writing it) so that the next `standard()` reloads; for
    // tests.
    static void resetStandard();

    const std::string& path() const { return path_; }

    // The value of a key in the first layer that has it; null when absent.
    Value object(std::string_view key) const;

    // Typed getters: none when absent or of an unconvertible type. Numbers, booleans and numeric
    // strings convert among themselves as the system's defaults do.
    std::optional<bool> boolForKey(std::string_view key) const;
    std::optional<std::int64_t> integerForKey(std::string_view key) const;
    std::optional<double> doubleForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Array> arrayForKey(std::string_view key) const;
    std::optional<std::vector<std::string>> stringArrayForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
    std::optional<Data> dataForKey(std::string_view key) const;

    // The same with the system's answers for an absent key: false, 0, 0.0, "".
    bool boolValue(std::string_view key) const { return boolForKey(key).value_or(false); }
    std::int64_t integerValue(std::string_view key) const { return integerForKey(key).value_or(0); }
    double doubleValue(std::string_view key) const { return doubleForKey(key).value_or(0.0); }
    std::string stringValue(std::string_view key) const { return stringForKey(key).value_or(""); }

    // Sets a value (null removes the key). Values a property list cannot hold (null inside a
    // container, object handles) are refused with an error.
    Status set(std::string_view key, Value value);
    void remove(std::string_view key);
    // Adds to the registered layer, consulted when the application has not set a key.
    void registerDefaults(const Dictionary& defaults);
    // All three layers merged.
    Dictionary dictionaryRepresentation() const;

    // Writes the application's values when they changed since the last write, atomically. One
    // that fails keeps them pending; one that fails for room (a full disk), or finds the file
    // still unread, is tried again `kWriteRetrySeconds` later.
    Status synchronize();
    // Writes them on the main run loop's next turn: however many values one turn sets, the file
    // is written once. A failed write is logged and the values stay pending. Backgrounding and
    // exit call `synchronize` for a write at once. An object not held by a shared pointer writes
    // at once.
    void synchronizeSoon();

    // The preferred-language list: "AppleLanguages" when set, else the system's.
    std::vector<std::string> preferredLanguages() const;
    void setPreferredLanguages(const std::vector<std::string>& languages);
    // From LANGUAGE (a colon list), else the first of LC_ALL, LC_MESSAGES, LANG; ["en"] when none.
    static std::vector<std::string> systemLanguages();
    // "ru_RU.UTF-8" -> "ru-RU", "EN" -> "en", "C" / "POSIX" / "" -> "".
    static std::string normalizedLanguage(std::string_view locale);

  private:
    const Value* findLocked(std::string_view key) const;
    void load();
    // The file's values; false when there are none to take (and `unread_` when it is kept).
    bool readStored(Dictionary& stored);
    // Reads a file kept unread before, taking what was set meanwhile over it; false while it
    // still cannot be read.
    bool readLateLocked();
    // Calls `synchronize` again `kWriteRetrySeconds` later (an object held by a shared pointer).
    void writeAgainLaterLocked();

    std::string path_;
    mutable std::mutex mutex_;
    Dictionary values_;
    Dictionary registered_;
    Dictionary system_;
    bool dirty_ = false;
    bool unread_ = false;  // a file is there that could not be read
    std::set<std::string, std::less<>> removedWhileUnread_;
    bool writeScheduled_ = false;
    bool retryScheduled_ = false;
};

}  // namespace base
