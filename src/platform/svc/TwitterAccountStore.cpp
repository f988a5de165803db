#include "platform/svc/TwitterAccountStore.h"

#include "platform/base/OperationQueue.h"
#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

base::SharedSlot<TwitterAccountStore>& accountStoreSlot() {
    static base::SharedSlot<TwitterAccountStore> slot(
        [] { return std::make_shared<RecordingTwitterAccountStore>(); });
    return slot;
}

}  // namespace

std::shared_ptr<TwitterAccountStore> TwitterAccountStore::shared() {
    return accountStoreSlot().get();
}

void TwitterAccountStore::setShared(std::shared_ptr<TwitterAccountStore> store) {
    accountStoreSlot().set(std::move(store));
}

RecordingTwitterAccountStore::RecordingTwitterAccountStore()
    : queue_(std::make_shared<base::OperationQueue>()) {}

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

bool RecordingTwitterAccountStore::hasTwitterAccount() const {
    std::lock_guard lock(mutex_);
    return !accounts_.empty();
}

void RecordingTwitterAccountStore::setAccounts(std::vector<TwitterAccount> accounts) {
    std::lock_guard lock(mutex_);
    accounts_ = std::move(accounts);
}

void RecordingTwitterAccountStore::setAccess(bool granted, std::optional<base::Error> error) {
    std::lock_guard lock(mutex_);
    granted_ = granted;
    error_ = std::move(error);
}

}  // namespace svc
