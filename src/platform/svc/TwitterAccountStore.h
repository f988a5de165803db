#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/svc/RecordedCall.h"

namespace base {
class OperationQueue;
}

namespace svc {

// A Twitter account set up on the device.
struct TwitterAccount {
    std::string identifier;
    std::string username;
    bool operator==(const TwitterAccount&) const = default;
};

// What signs a request for an account: its token pair and the consumer pair of the device's
// Twitter service. Secrets: never logged.
struct TwitterCredential {
    std::string consumerKey;
    std::string consumerSecret;
    std::string oauthToken;
    std::string oauthTokenSecret;
};

// The device's account store, for its Twitter accounts. The access answer comes on a queue of
// the store's choosing, not the caller's.
class TwitterAccountStore {
  public:
    using AccessHandler = std::function<void(bool granted, const std::optional<base::Error>&)>;

    virtual ~TwitterAccountStore() = default;

    virtual void requestAccessToTwitterAccounts(AccessHandler handler) = 0;
    // The accounts, once access was granted; empty before.
    virtual std::vector<TwitterAccount> twitterAccounts() const = 0;
    // Whether the device has a Twitter account at all (what composing for Twitter needs).
    virtual bool hasTwitterAccount() const = 0;

    // The account's credential: its token pair from the keychain, with the consumer pair of
    // $CORVANA_TWITTER_CONSUMER_KEY and $CORVANA_TWITTER_CONSUMER_SECRET (none built in). None
    // when any of the four is missing. Main thread.
    static std::optional<TwitterCredential> credentialForAccount(const TwitterAccount& account);
    // Keeps the account's token pair in the keychain (main thread); false when it is only kept in
    // memory for now (`Keychain::setDictionary`).
    static bool saveToken(const TwitterAccount& account, const std::string& oauthToken,
                          const std::string& oauthTokenSecret);
    static void removeToken(const TwitterAccount& account);

    static std::shared_ptr<TwitterAccountStore> shared();
    static void setShared(std::shared_ptr<TwitterAccountStore> store);  // null: a fresh stand-in
};

// Records "requestAccess"; answers from a worker queue with the scripted grant and accounts
// (none set up and access granted by default).
class RecordingTwitterAccountStore : public TwitterAccountStore, public CallRecorder {
  public:
    RecordingTwitterAccountStore();

    void requestAccessToTwitterAccounts(AccessHandler handler) override;
    std::vector<TwitterAccount> twitterAccounts() const override;
    bool hasTwitterAccount() const override;

    void setAccounts(std::vector<TwitterAccount> accounts);
    void setAccess(bool granted, std::optional<base::Error> error = {});

  private:
    mutable std::mutex mutex_;
    std::vector<TwitterAccount> accounts_;
    bool granted_ = true;
    bool accessGiven_ = false;
    std::optional<base::Error> error_;
    std::shared_ptr<base::OperationQueue> queue_;
};

}  // namespace svc
