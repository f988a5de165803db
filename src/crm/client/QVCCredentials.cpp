/*
 * Saves the credentials as a keyed record and restores them; the key names must stay the same in
 * both directions. An unset field is written as no key at all, not as empty text.
 */
#include "crm/client/QVCCredentials.h"

#include "platform/base/KeyedArchive.h"

base::Dictionary QVCCredentials::archive() const {
    base::Dictionary record;
    if (login) record["login"] = *login;
    if (loginMode) record["login_mode"] = *loginMode;
    if (customerId) record["customer_id"] = *customerId;
    return record;
}

QVCCredentials QVCCredentials::fromArchive(const base::Dictionary& record) {
    base::ArchiveReader reader(record);
    QVCCredentials credentials;
    credentials.login = reader.string("login");
    credentials.loginMode = reader.string("login_mode");
    credentials.customerId = reader.string("customer_id");
    return credentials;
}
