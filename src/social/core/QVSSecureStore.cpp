/*
 * Passes the social client's reads, writes and removals of keyed dictionaries on to the keychain,
 * after first moving in a plain store file if one is still there.
 */
#include "social/core/QVSSecureStore.h"

#include "platform/base/Files.h"
#include "platform/svc/Keychain.h"

namespace {

// An earlier build's plain store goes into the keychain before anything reads or writes it.
void adoptPlainSecureStore() {
    if (base::files::exists(QVSSecureStore::plainPath()))
        svc::Keychain::adoptPlainStore(QVSSecureStore::plainPath());
}

}  // namespace

std::string QVSSecureStore::path() {
    return svc::Keychain::path();
}

std::string QVSSecureStore::plainPath() {
    return base::files::join(base::files::join(base::files::libraryPath(), "QVSocial"),
                             "secure-store.plist");
}

std::optional<base::Dictionary> QVSSecureStore::dictionaryForKey(std::string_view key) {
    // The adoption must come before the keychain call here and in the write and removal below;
    // otherwise a read could miss a record still in the plain file, or a later adoption could meet
    // newer data.
    adoptPlainSecureStore();
    return svc::Keychain::dictionaryForKey(key);
}

bool QVSSecureStore::setDictionary(const base::Dictionary& value, std::string_view key) {
    adoptPlainSecureStore();
    return svc::Keychain::setDictionary(value, key);
}

bool QVSSecureStore::removeKey(std::string_view key) {
    adoptPlainSecureStore();
    return svc::Keychain::removeKey(key);
}

bool QVSSecureStore::isClosed() {
    return svc::Keychain::isClosed();
}

void QVSSecureStore::removeSetAsideCopy() {
    svc::Keychain::removeSetAsideCopy();
}
