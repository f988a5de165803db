#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Value.h"

class QVSUser;

// Display data of the signed-in user.
class QVSUserInfo {
  public:
    static QVSUserInfo userInfoFromDictionary(const base::Dictionary& user);
    // The user's name and picture URL.
    static QVSUserInfo userInfoFromUser(const QVSUser& user);
    // "name" and "photoUrl", each only when not empty.
    base::Dictionary userDictionary() const;
    // The cached copy of the photo (QVSAppManager::cachedImageFile), when it has been downloaded.
    std::optional<std::string> localPhotoPath() const;

    std::string name;
    std::string firstname;
    std::string lastname;
    std::optional<double> birthday;  // seconds since 1970
    std::string gender;              // "m", "f" or empty
    std::string photoUrl;
};

// One signed-in (or signing-in) user of the social service on this device. Saved in the
// application's private secure store under its key; the user defaults' "QVSocialRecentUsers"
// lists the keys saved on this installation, most recent last. The last login is offered to the
// maker's other applications through a shared item that holds display data and the e-mail only.
class QVSSession {
  public:
    static constexpr const char* kRecentUsersKey = "QVSocialRecentUsers";
    static constexpr const char* kSharedStoreName = "com.nevoria.qvsocial";
    static constexpr const char* kLastLoginItem = "lastLogin";
    // The user defaults' keys of sessions whose credentials were cleared (a sign-out) while the
    // secure store could not be written: the credentials it still holds are not taken back. No
    // secret; forgotten once the store is written.
    static constexpr const char* kClearedCredentialsKey = "QVSocialClearedCredentials";

    QVSSession() = default;
    explicit QVSSession(std::string secureStoreKey) : secureStoreKey_(std::move(secureStoreKey)) {}

    // A session under the key, loaded from the secure store when the key was saved on this
    // installation (without the credentials a sign-out cleared).
    static QVSSession sessionWithSecureStoreKey(const std::string& key);
    // Writes the session (only with a device id) and moves its key to the end of the recent list;
    // true when the secure store was written. A session that could not read what the store
    // holds for it (closed) writes nothing over it until it holds credentials of its own.
    bool saveToSecureStore() const;
    // A sign-out's save, its credentials cleared: written without a device id as well, so the
    // secure store keeps no password of a person signed out. True when there was nothing to
    // clear or the store was written.
    bool saveSignedOutToSecureStore() const;
    // A sign-out whose save was not written: kept in the user defaults until the store is.
    void rememberClearedCredentials() const;
    // What the secure store kept in memory for these keys is written now.
    static void storeWritten(const base::Array& keys);
    // Clears isUserAuthorized; takes the fields from the dictionary (missing keys clear them).
    void loadFromDictionary(const base::Dictionary* dictionary);
    base::Dictionary sessionDictionary() const;
    // Forgets the password and the Facebook id (logout keeps no secret).
    void clearCredentials();

    // The last login of the maker's applications: only its e-mail is taken.
    void loadFromSharedSecureStore();
    static std::optional<base::Dictionary> userInfoFromSharedSecureStore();
    // With an e-mail, a password and a user dictionary: writes the e-mail, the user id and the
    // user dictionary; otherwise removes the shared item.
    void saveUserLoginToSharedStore(const std::optional<base::Dictionary>& user) const;

    const std::string& secureStoreKey() const { return secureStoreKey_; }
    void setSecureStoreKey(std::string key) { secureStoreKey_ = std::move(key); }

    std::string deviceId;
    std::optional<std::int64_t> userId;
    std::string facebookId;
    std::string email;
    std::string password;
    QVSUserInfo userInfo;
    std::string facebookAppUserId;
    bool isNetworkError = false;
    bool allowPresentingNetworkError = false;
    bool isUserAuthorized = false;

  private:
    bool writeToSecureStore() const;

    std::string secureStoreKey_;
    bool storedRecordUnread_ = false;
};
