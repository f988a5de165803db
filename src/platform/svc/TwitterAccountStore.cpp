#include "platform/svc/TwitterAccountStore.h"

#include "platform/base/Environment.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"
#include "platform/svc/Keychain.h"

namespace svc {

namespace {

base::SharedSlot<TwitterAccountStore>& accountStoreSlot() {
    static base::SharedSlot<TwitterAccountStore> slot(
        [] { return std::make_shared<RecordingTwitterAccountStore>(); });
    return slot;
}

constexpr const char* kTokenKey = "oauth_token";
constexpr const char* kTokenSecretKey = "oauth_token_secret";

std::string keychainKey(const TwitterAccount& account) {
    return "com.corvana.accounts.twitter." + account.identifier;
}

}  // namespace

std::optional<TwitterCredential> TwitterAccountStore::credentialForAccount(
    const TwitterAccount& account) {
    BASE_DCHECK_MAIN_THREAD();
    TwitterCredential credential;
    credential.consumerKey = base::environmentValue("CORVANA_TWITTER_CONSUMER_KEY", "");
    credential.consumerSecret = base::environmentValue("CORVANA_TWITTER_CONSUMER_SECRET", "");
    // Without an identifier the keychain key would be the bare prefix, which names no account.
    if (account.identifier.empty()) return std::nullopt;
    if (const auto item = Keychain::dictionaryForKey(keychainKey(account))) {
        if (const auto found = item->find(kTokenKey); found != item->end())
            credential.oauthToken = found->second.stringValue();
        if (const auto found = item->find(kTokenSecretKey); found != item->end())
            credential.oauthTokenSecret = found->second.stringValue();
    }
    // A missing keychain item or entry leaves its field empty, so this one test covers those as
    // well as unset variables.
    if (credential.consumerKey.empty() || credential.consumerSecret.empty() ||
        credential.oauthToken.empty() || credential.oauthTokenSecret.empty())
        return std::nullopt;
    return credential;
}

bool TwitterAccountStore::saveToken(const TwitterAccount& account, const std::string& oauthToken,
                                    const std::string& oauthTokenSecret) {
    BASE_DCHECK_MAIN_THREAD();
    base::Dictionary item;
    item[kTokenKey] = base::Value(oauthToken);
    item[kTokenSecretKey] = base::Value(oauthTokenSecret);
    return Keychain::setDictionary(item, keychainKey(account));
}

void TwitterAccountStore::removeToken(const TwitterAccount& account) {
    BASE_DCHECK_MAIN_THREAD();
    (void)Keychain::removeKey(keychainKey(account));
}

std::shared_ptr<TwitterAccountStore> TwitterAccountStore::shared() {
    return accountStoreSlot().get();
}

void TwitterAccountStore::setShared(std::shared_ptr<TwitterAccountStore> store) {
    accountStoreSlot().set(std::move(store));
}

RecordingTwitterAccountStore::RecordingTwitterAccountStore()
    : queue_(std::make_shared<base::OperationQueue>()) {}

// An error in the script outranks the grant: setAccess(true, error) answers false with that error.
// Access once given stays given, so a later refusal does not hide the accounts again. The flag is
// set before the handler is queued, so the handler finds the accounts readable, and it runs
// outside this lock, so it may call back into the store.
void RecordingTwitterAccountStore::requestAccessToTwitterAccounts(AccessHandler handler) {
    record("requestAccess");
    bool granted;
    std::optional<base::Error> error;
    {
        std::lock_guard lock(mutex_);
        granted = granted_ && !error_;
        error = error_;
        accessGiven_ = accessGiven_ || granted;
    }
    queue_->addOperation([handler = std::move(handler), granted, error] {
        if (handler) handler(granted, error);
    });
}

std::vector<TwitterAccount> RecordingTwitterAccountStore::twitterAccounts() const {
    std::lock_guard lock(mutex_);
    return accessGiven_ ? accounts_ : std::vector<TwitterAccount>{};
}

// Does not look at accessGiven_, so it can be true while twitterAccounts is still empty.
bool RecordingTwitterAccountStore::hasTwitterAccount() const {
    std::lock_guard lock(mutex_);
    return !accounts_.empty();
}

void RecordingTwitterAccountStore::setAccounts(std::vector<TwitterAccount> accounts) {
    std::lock_guard lock(mutex_);
    accounts_ = std::move(accounts);
}

// Scripts the answer to later requests; one already queued keeps its own copy. Leaving out the
// error clears an earlier one.
void RecordingTwitterAccountStore::setAccess(bool granted, std::optional<base::Error> error) {
    std::lock_guard lock(mutex_);
    granted_ = granted;
    error_ = std::move(error);
}

}  // namespace svc
