/*
 * Keeps a user's session across launches and offers a reduced last login to other applications.
 * The secure store holds the record itself, while two lists in the user defaults say which keys
 * were saved here and which had their credentials cleared. Loading consults both lists around the
 * read, and saving updates them after the write. The shared item goes through a named pasteboard
 * as a property list and leaves out the password and device id.
 */
#include "social/core/QVSSession.h"

#include <algorithm>

#include "platform/base/Plist.h"
#include "platform/base/UserDefaults.h"
#include "platform/svc/Pasteboard.h"
#include "social/core/QVSAppManager.h"
#include "social/core/QVSSecureStore.h"
#include "social/core/QVSUser.h"

namespace {

// A missing key and a value that is not a string both read as empty, so a damaged record loads
// without an error.
std::string stringOf(const base::Dictionary& d, const char* key) {
    auto found = d.find(key);
    if (found == d.end()) return {};
    const std::string* s = found->second.getString();
    return s ? *s : std::string();
}

void putIfSet(base::Dictionary& d, const char* key, const std::string& value) {
    if (!value.empty()) d[key] = value;
}

// A missing board, missing data, bytes that do not parse and a root that is not a dictionary all
// count as no last login.
std::optional<base::Dictionary> sharedLastLogin() {
    auto board = svc::Pasteboard::named(QVSSession::kSharedStoreName, false);
    if (!board) return std::nullopt;
    auto bytes = board->dataForType(QVSSession::kLastLoginItem);
    if (!bytes) return std::nullopt;
    auto parsed = base::parsePlist(*bytes);
    if (!parsed.ok() || !parsed->isDictionary()) return std::nullopt;
    return *parsed->getDictionary();
}

bool listedInDefaults(const char* defaultsKey, const std::string& key) {
    auto keys = base::UserDefaults::standard()->arrayForKey(defaultsKey);
    return keys && std::find(keys->begin(), keys->end(), base::Value(key)) != keys->end();
}

// Adds `key` to the user defaults' list under `defaultsKey` (at its end), or takes it out.
void setListedInDefaults(const char* defaultsKey, const std::string& key, bool in) {
    auto defaults = base::UserDefaults::standard();
    base::Array keys = defaults->arrayForKey(defaultsKey).value_or(base::Array{});
    const auto before = keys;
    // Erasing first and then appending keeps a key from being listed twice and moves it to the
    // end: adding b to [a, b, c] gives [a, c, b]. Adding c leaves the list as it was, and nothing
    // is written.
    std::erase(keys, base::Value(key));
    if (in) keys.push_back(key);
    if (keys == before) return;
    // Defaults errors are not reported: a failed write leaves the old list.
    (void)defaults->set(defaultsKey, keys.empty() ? base::Value() : base::Value(std::move(keys)));
    (void)defaults->synchronize();
}

}  // namespace

QVSUserInfo QVSUserInfo::userInfoFromDictionary(const base::Dictionary& user) {
    QVSUserInfo info;
    info.name = stringOf(user, "name");
    info.photoUrl = stringOf(user, "photoUrl");
    return info;
}

QVSUserInfo QVSUserInfo::userInfoFromUser(const QVSUser& user) {
    QVSUserInfo info;
    info.name = user.name();
    info.photoUrl = user.pictureUrl();
    return info;
}

base::Dictionary QVSUserInfo::userDictionary() const {
    base::Dictionary d;
    putIfSet(d, "name", name);
    putIfSet(d, "photoUrl", photoUrl);
    return d;
}

std::optional<std::string> QVSUserInfo::localPhotoPath() const {
    return QVSAppManager::cachedImageFile(photoUrl);
}

QVSSession QVSSession::sessionWithSecureStoreKey(const std::string& key) {
    QVSSession session(key);
    // A key not listed here gives an empty session without a look at the secure store, even if a
    // record exists there.
    if (!listedInDefaults(kRecentUsersKey, key)) return session;
    auto stored = QVSSecureStore::dictionaryForKey(key);
    if (stored)
        session.loadFromDictionary(&*stored);
    else
        session.storedRecordUnread_ = QVSSecureStore::isClosed();
    // Must follow the load, which would otherwise bring back the password and Facebook id that a
    // sign-out had cleared.
    if (listedInDefaults(kClearedCredentialsKey, key)) session.clearCredentials();
    return session;
}

bool QVSSession::saveToSecureStore() const {
    if (deviceId.empty()) return false;
    return writeToSecureStore();
}

bool QVSSession::saveSignedOutToSecureStore() const {
    // Nothing was kept under the key on this installation: nothing to clear.
    if (!listedInDefaults(kRecentUsersKey, secureStoreKey_)) return true;
    return writeToSecureStore();
}

bool QVSSession::writeToSecureStore() const {
    // An unread record may hold more than this session knows. With only an e-mail set the write is
    // refused and returns false; with a password or Facebook id it goes ahead and replaces the
    // record.
    if (storedRecordUnread_ && password.empty() && facebookId.empty()) return false;
    const bool written = QVSSecureStore::setDictionary(sessionDictionary(), secureStoreKey_);
    // The cleared mark goes only after a successful write, since until then the store may still
    // hold the old credentials. The recent list is updated even after a failed write, so the next
    // load still looks under this key.
    if (written) setListedInDefaults(kClearedCredentialsKey, secureStoreKey_, false);
    setListedInDefaults(kRecentUsersKey, secureStoreKey_, true);
    return written;
}

void QVSSession::rememberClearedCredentials() const {
    setListedInDefaults(kClearedCredentialsKey, secureStoreKey_, true);
}

void QVSSession::storeWritten(const base::Array& keys) {
    // Entries that are not strings are skipped.
    for (const auto& key : keys)
        if (const std::string* name = key.getString())
            setListedInDefaults(kClearedCredentialsKey, *name, false);
}

void QVSSession::loadFromDictionary(const base::Dictionary* d) {
    // Authorization is dropped even for a null dictionary, which leaves the other fields alone. A
    // stored record never signs a user in by itself.
    isUserAuthorized = false;
    if (!d) return;
    deviceId = stringOf(*d, "deviceId");
    auto user = d->find("userId");
    userId = user == d->end() ? std::nullopt : user->second.getInteger();
    email = stringOf(*d, "email");
    password = stringOf(*d, "password");
    facebookAppUserId = stringOf(*d, "fbAppUserId");
    facebookId = stringOf(*d, "fbUserId");
}

base::Dictionary QVSSession::sessionDictionary() const {
    base::Dictionary d;
    // Written even when empty, unlike the other fields. Those are left out when unset, and
    // loadFromDictionary reads a missing key back as unset, so the two methods mirror each other.
    d["deviceId"] = deviceId;
    putIfSet(d, "fbAppUserId", facebookAppUserId);
    putIfSet(d, "fbUserId", facebookId);
    if (userId) d["userId"] = *userId;
    putIfSet(d, "email", email);
    putIfSet(d, "password", password);
    return d;
}

// The e-mail, user id and device id stay, so the record still identifies the user after a
// sign-out.
void QVSSession::clearCredentials() {
    password.clear();
    facebookId.clear();
}

void QVSSession::loadFromSharedSecureStore() {
    auto item = sharedLastLogin();
    if (!item) return;
    auto session = item->find("session");
    if (session == item->end() || !session->second.isDictionary()) return;
    // Another application's device id and credentials are never adopted.
    isUserAuthorized = false;
    // Replaces the session's own e-mail, and empties it when the shared session carries none.
    email = stringOf(*session->second.getDictionary(), "email");
}

std::optional<base::Dictionary> QVSSession::userInfoFromSharedSecureStore() {
    auto item = sharedLastLogin();
    if (!item) return std::nullopt;
    auto user = item->find("user");
    if (user == item->end() || !user->second.isDictionary()) return std::nullopt;
    return *user->second.getDictionary();
}

void QVSSession::saveUserLoginToSharedStore(const std::optional<base::Dictionary>& user) const {
    // The password only decides whether a login is offered and is not put into the item. After
    // clearCredentials it is empty, so the same call then removes the item.
    if (password.empty() || email.empty() || !user) {
        svc::Pasteboard::remove(kSharedStoreName);
        return;
    }
    base::Dictionary shared{{"email", email}};
    if (userId) shared["userId"] = *userId;
    auto bytes =
        base::toBinaryPlist(base::Value(base::Dictionary{{"session", shared}, {"user", *user}}));
    auto board = svc::Pasteboard::named(kSharedStoreName, true);
    // If the list cannot be built or the board cannot be had, the method returns quietly without
    // writing new data.
    if (!bytes.ok() || !board) return;
    board->setPersistent(true);
    (void)board->setData(*bytes, kLastLoginItem);
}
