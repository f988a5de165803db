/*
 * Keeps settings in three in-memory dictionaries and saves only one of them, `values_`, to a
 * property-list file. Reads copy a value out under the mutex and convert the copy. Changes go to
 * `values_` and raise `dirty_`; they reach the disk when `synchronize` runs, called directly or
 * from a task posted to the main loop. If a file is there but cannot be read, `unread_` holds back
 * writing until a later `synchronize` has read it and merged in what changed meanwhile. Methods
 * ending in `Locked` expect the caller to hold `mutex_`.
 */
#include "platform/base/UserDefaults.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Plist.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"

namespace base {
namespace {

constexpr const char* kErrorDomain = "base.defaults";

// The scalar getters ask this first, so an absent key, a date or a container gives nullopt instead
// of a converter's fallback. A string passes by its type alone; its text is not looked at here.
bool isScalarOrConvertible(const Value& v) {
    return v.isNumber() || v.isString();
}

// A property list holds no nulls and no live objects.
std::optional<std::string> unstorablePart(const Value& v, const std::string& where) {
    // Walks depth first and returns the path of the first part that cannot be stored. For key "k"
    // holding {"a": [1, null]}, `where` grows from "k" to "k.a" to "k.a[1]", which then appears in
    // the error of `set`.
    switch (v.type()) {
        case Value::Type::Null:
        case Value::Type::Object:
            return where;
        case Value::Type::Array:
            for (std::size_t i = 0; i < v.size(); ++i)
                if (auto bad = unstorablePart(v.at(i), where + "[" + std::to_string(i) + "]"))
                    return bad;
            return std::nullopt;
        case Value::Type::Dictionary:
            for (const auto& [k, item] : *v.getDictionary())
                if (auto bad = unstorablePart(item, where + "." + k)) return bad;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// The bundle's identifier when it is a plain file name, else ours.
std::string defaultsIdentifier() {
    std::string id;
    if (auto bundle = Bundle::main()) id = bundle->bundleIdentifier();
    if (id.empty()) return UserDefaults::kDefaultIdentifier;
    // A slash would turn the name into a path through other directories, and a NUL would cut it
    // short in a C file call.
    if (id.find('/') != std::string::npos || id.find('\0') != std::string::npos || id == "." ||
        id == "..") {
        LOG_WARNING("bundle identifier \"{}\" cannot name a file; using {}", id,
                    UserDefaults::kDefaultIdentifier);
        return UserDefaults::kDefaultIdentifier;
    }
    return id;
}

SharedSlot<UserDefaults>& standardSlot() {
    static SharedSlot<UserDefaults> slot([] {
        auto path = files::join(files::preferencesPath(), defaultsIdentifier() + ".plist");
        // Shared ownership is needed here: the delayed writes use `weak_from_this`, which is empty
        // for an object that no shared pointer owns.
        return std::make_shared<UserDefaults>(path);
    });
    return slot;
}

}  // namespace

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {
    Array languages;
    for (auto& l : systemLanguages()) languages.emplace_back(l);
    // Taken from the environment once, so this layer does not follow later changes to it.
    system_[kAppleLanguagesKey] = Value(std::move(languages));
    // Runs without the mutex, as no other thread can know the object during construction.
    load();
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    return standardSlot().get();
}

void UserDefaults::resetStandard() {
    standardSlot().reset();
}

void UserDefaults::load() {
    Dictionary stored;
    if (readStored(stored)) values_ = std::move(stored);
}

bool UserDefaults::readStored(Dictionary& stored) {
    // Written here only, atomically: a link in its place, or another user's file, is none of ours.
    auto bytes = readFile(path_, FileLock::None, FileLinks::Refuse, kMaxFileBytes);
    // Lowered before any return, so that a retry which finds the file gone or readable lifts the
    // hold on writing.
    unread_ = false;
    if (!bytes && bytes.error().code() == kFileNotFoundError) return false;  // none written yet
    if (!bytes && bytes.error().code() != kFileTooLargeError) {
        // A pipe or a link is no settings file: a save puts one in its place. Any other failure
        // (its mode, out of descriptors, an I/O error, another user's) keeps the file, unread.
        unread_ = !isNoRegularFile(bytes.error()) && !isOtherUsersEntryError(bytes.error());
        LOG_ERROR("cannot read the defaults {}: {}{}", path_, bytes.error().description(),
                  unread_ ? "; nothing is written over them until they are read" : "");
        return false;
    }
    // The one read error that gets this far is a file over the size limit. Wrapping it as a failed
    // parse sends it down the same path as malformed content.
    auto plist = bytes ? parsePlist(*bytes) : Result<Value>(bytes.error());
    if (plist && plist->isDictionary()) {
        stored = std::move(*plist->getDictionary());
        return true;
    }
    // Keep the bad file for a post-mortem and start afresh.
    LOG_ERROR("defaults file {} is malformed ({}); set aside", path_,
              plist ? std::string("not a dictionary") : plist.error().description());
    // Best effort: files logs what fails, and the defaults start empty either way.
    if (!files::setAside(path_)) (void)files::remove(path_);
    return false;
}

bool UserDefaults::readLateLocked() {
    Dictionary stored;
    const bool read = readStored(stored);
    // `read` alone does not tell failure: it is also false when the file is gone or was set aside,
    // and then the values in memory stand as they are.
    if (unread_) return false;
    // What was set meanwhile wins over what the file held; what was removed stays removed.
    if (read) {
        // If the file held {a: 1, b: 2} and meanwhile a was set to 5 and b removed, the result is
        // {a: 5}. A key removed and then set again has left `removedWhileUnread_`, so the erase
        // below does not take it.
        for (auto& [key, value] : values_) stored.insert_or_assign(key, std::move(value));
        for (const auto& key : removedWhileUnread_) stored.erase(key);
        values_ = std::move(stored);
    }
    removedWhileUnread_.clear();
    LOG_INFO("the defaults {} are read now", path_);
    return true;
}

// The pointer leads into one of the dictionaries and holds only while the mutex does; `object`
// copies the value before it unlocks.
const Value* UserDefaults::findLocked(std::string_view key) const {
    for (const Dictionary* layer : {&values_, &registered_, &system_}) {
        auto it = layer->find(key);
        if (it != layer->end()) return &it->second;
    }
    return nullptr;
}

Value UserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Value* v = findLocked(key);
    return v ? *v : Value();
}

std::optional<bool> UserDefaults::boolForKey(std::string_view key) const {
    auto v = object(key);
    if (!isScalarOrConvertible(v)) return std::nullopt;
    return v.boolValue();
}

std::optional<std::int64_t> UserDefaults::integerForKey(std::string_view key) const {
    auto v = object(key);
    if (!isScalarOrConvertible(v)) return std::nullopt;
    // A double is cut toward zero and kept within the 64-bit range: 12.9 reads 12, and 1e300 reads
    // the largest integer.
    return v.intValue();
}

std::optional<double> UserDefaults::doubleForKey(std::string_view key) const {
    auto v = object(key);
    if (!isScalarOrConvertible(v)) return std::nullopt;
    return v.doubleValue();
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    auto v = object(key);
    if (!isScalarOrConvertible(v)) return std::nullopt;
    return v.stringValue();
}

std::optional<Array> UserDefaults::arrayForKey(std::string_view key) const {
    auto v = object(key);
    // `v` is this call's own copy, so moving the array out leaves the stored one whole.
    if (auto* a = v.getArray()) return std::move(*a);
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(
    std::string_view key) const {
    auto v = object(key);
    auto* a = v.getArray();
    if (!a) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& item : *a) {
        // One item of another type voids the whole list rather than being skipped. An empty array
        // still gives an empty list, not nullopt.
        if (!item.isString()) return std::nullopt;
        out.push_back(*item.getString());
    }
    return out;
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
    auto v = object(key);
    if (auto* d = v.getDictionary()) return std::move(*d);
    return std::nullopt;
}

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const {
    auto v = object(key);
    if (auto* d = v.getData()) return *d;
    return std::nullopt;
}

Status UserDefaults::set(std::string_view key, Value value) {
    if (value.isNull()) {
        // Must come before the lock below: `remove` takes the same mutex, which is not recursive.
        remove(key);
        return {};
    }
    if (auto bad = unstorablePart(value, std::string(key))) {
        auto description = "cannot store " + *bad + " in the defaults: not a property-list value";
        LOG_ERROR("{}", description);
        return Error::withDescription(kErrorDomain, 1, description);
    }
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // Compares with the application's own layer only, so a value equal to a registered default is
    // still stored and outlasts a change of that default. An unchanged value does not raise
    // `dirty_`.
    if (it != values_.end() && it->second == value) return {};
    // Without this, the merge in `readLateLocked` would erase the key just set.
    if (unread_) removedWhileUnread_.erase(std::string(key));
    values_.insert_or_assign(std::string(key), std::move(value));
    dirty_ = true;
    return {};
}

void UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    // The unread file may hold the key even when memory does not, so the removal is noted for the
    // merge before the lookup below can return early.
    if (unread_) {
        removedWhileUnread_.emplace(key);
        dirty_ = true;
    }
    auto it = values_.find(key);
    if (it == values_.end()) return;
    // The key may still have a value afterwards, from the registered or the system layer.
    values_.erase(it);
    dirty_ = true;
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard lock(mutex_);
    // A later registration replaces an earlier one for the same key. `dirty_` stays as it is,
    // since this layer is not written to the file.
    for (const auto& [k, v] : defaults) registered_.insert_or_assign(k, v);
}

Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    // Merges from the weakest layer to the strongest, the reverse of the search order in
    // `findLocked`, so both agree on which value wins.
    Dictionary merged = system_;
    for (const auto& [k, v] : registered_) merged.insert_or_assign(k, v);
    for (const auto& [k, v] : values_) merged.insert_or_assign(k, v);
    return merged;
}

Status UserDefaults::synchronize() {
    // Held through the file work as well, so getters and setters on other threads wait until the
    // write is over.
    std::lock_guard lock(mutex_);
    // Has to come before anything is written: saving first would replace the unread file with only
    // what was set since.
    if (unread_ && !readLateLocked()) {
        writeAgainLaterLocked();
        return Error::withDescription(kErrorDomain, 2,
                                      "the defaults " + path_ + " are not read yet; not written");
    }
    // Unchanged values are still written when the file is missing, so the first call creates it
    // and a deleted file comes back.
    if (!dirty_ && files::exists(path_)) return {};
    auto xml = toXmlPlist(Value(values_));
    if (!xml) {
        LOG_ERROR("cannot encode the defaults: {}", xml.error().description());
        return xml.error();
    }
    BASE_TRY(files::createDirectories(files::deletingLastPathComponent(path_)));
    // Setting values they already had leaves the bytes as they are: no write, no sync.
    auto written = updateFileAtomically(path_, *xml);
    if (!written) {
        LOG_ERROR("cannot write the defaults {}: {}; they are kept in memory", path_,
                  written.error().localizedDescription());
        // Only a full disk gets a timed retry; after other write errors the values wait for the
        // next call.
        if (isStorageFull(written.error())) writeAgainLaterLocked();
        return written;
    }
    // Reached only after a successful update; the failing paths return without lowering it.
    dirty_ = false;
    return {};
}

void UserDefaults::writeAgainLaterLocked() {
    auto weak = weak_from_this();
    // One retry at a time is pending. The task holds a weak pointer, so waiting for it does not
    // keep a dropped object alive.
    if (retryScheduled_ || weak.expired()) return;
    retryScheduled_ = true;
    RunLoop::main().postDelayed(kWriteRetrySeconds, [weak] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            // Lowered in a scope of its own: `synchronize` locks the mutex again, and must find
            // the flag down to schedule the next retry.
            self->retryScheduled_ = false;
        }
        (void)self->synchronize();  // logged on failure, and tried again
    });
}

void UserDefaults::synchronizeSoon() {
    auto weak = weak_from_this();
    if (weak.expired()) {
        (void)synchronize();  // logged on failure
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Later calls join the task already posted, which writes whatever `values_` holds when it
        // runs.
        if (writeScheduled_) return;
        writeScheduled_ = true;
    }
    postToMain([weak] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            // Lowered before the write, so that a call arriving after it posts a new task instead
            // of counting on this one.
            self->writeScheduled_ = false;
        }
        (void)self->synchronize();  // logged on failure; the values stay pending
    });
}

// ---- languages

std::vector<std::string> UserDefaults::preferredLanguages() const {
    auto list = stringArrayForKey(kAppleLanguagesKey);
    // An empty list, or one with an item that is not a string, falls back to the environment, read
    // afresh.
    if (list && !list->empty()) return *list;
    return systemLanguages();
}

// Stores the codes as given, without normalizing them, and leaves saving to the caller. An empty
// list is stored but reads back as the system's.
void UserDefaults::setPreferredLanguages(const std::vector<std::string>& languages) {
    Array list;
    for (const auto& l : languages) list.emplace_back(l);
    (void)set(kAppleLanguagesKey, Value(std::move(list)));  // strings always fit a property list
}

std::string UserDefaults::normalizedLanguage(std::string_view locale) {
    // Drop ".codeset" and "@modifier".
    auto cut = locale.find_first_of(".@");
    if (cut != std::string_view::npos) locale = locale.substr(0, cut);
    if (locale.empty() || locale == "C" || locale == "POSIX") return "";
    std::string out;
    bool region = false;
    // The first separator switches from lower case to upper case and the second ends the loop:
    // "ca_ES_valencia" gives "ca-ES".
    for (char c : locale) {
        if (c == '_' || c == '-') {
            if (region) break;  // keep language and region only
            region = true;
            out += '-';
            continue;
        }
        // Any other character rejects the whole name. The cast is needed because the ctype
        // functions are undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) return "";
        out += region ? char(std::toupper(static_cast<unsigned char>(c)))
                      : char(std::tolower(static_cast<unsigned char>(c)));
    }
    // "_US" has no language and is rejected, while "en_" loses its trailing hyphen and gives "en".
    if (out.empty() || out.front() == '-') return "";
    if (out.back() == '-') out.pop_back();
    return out;
}

std::vector<std::string> UserDefaults::systemLanguages() {
    std::vector<std::string> out;
    auto add = [&out](std::string_view locale) {
        auto l = normalizedLanguage(locale);
        // Duplicates are found after normalizing, so "ru_RU:ru_RU.UTF-8" yields a single "ru-RU".
        // The first mention keeps its place, as the order is the preference.
        if (!l.empty() && std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    };
    if (const char* language = std::getenv("LANGUAGE"); language && *language) {
        std::string_view rest(language);
        while (!rest.empty()) {
            auto colon = rest.find(':');
            add(rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // Also taken when LANGUAGE is set but names nothing usable, such as "C".
    if (out.empty()) {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            if (v && *v) {
                add(v);
                // The first variable that is set decides, even if it yields no language: LC_ALL=C
                // hides LANG=ru_RU and the result is "en".
                break;
            }
        }
    }
    if (out.empty()) out.push_back("en");
    return out;
}

}  // namespace base
