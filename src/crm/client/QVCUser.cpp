/*
 * Converts a user profile to its wire message, its archive record and its log form. The country is
 * not part of the stored profile: message and logObject read it from the current locale at each
 * call, so a restored profile reports the country of the moment.
 */
#include "crm/client/QVCUser.h"

#include "crm/client/QVCTime.h"
#include "crm/wire/proto/CRM_core.pb.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Locale.h"
#include "platform/base/Log.h"

std::unique_ptr<com::nevoria::crm::server::core::api2::UserInfo> QVCUser::message() const {
    auto info = std::make_unique<com::nevoria::crm::server::core::api2::UserInfo>();
    // The nick is set even when empty; the other fields are left unset when absent.
    info->set_nick(nick);
    if (firstname) info->set_firstname(*firstname);
    if (lastname) info->set_lastname(*lastname);
    if (email) info->set_email(*email);
    if (gender) info->set_gender(*gender);
    // Seconds become whole milliseconds here, 86400.5 giving 86400500, while the archive keeps the
    // seconds as they are.
    if (birthday) info->set_birthday(qvcMilliseconds(*birthday));
    std::string country = base::Locale::current().countryCode();
    if (!country.empty()) info->set_country(country);
    if (language) info->set_language(*language);
    return info;
}

base::Dictionary QVCUser::archive() const {
    base::Dictionary record;
    record["nick"] = nick;
    if (firstname) record["firstname"] = *firstname;
    if (lastname) record["lastname"] = *lastname;
    if (email) record["email"] = *email;
    if (gender) record["gender"] = *gender;
    if (birthday) record["birthday"] = *birthday;
    if (language) record["language"] = *language;
    return record;
}

QVCUser QVCUser::fromArchive(const base::Dictionary& record) {
    base::ArchiveReader reader(record);
    QVCUser user;
    user.nick = reader.string("nick").value_or("");
    user.firstname = reader.string("firstname");
    user.lastname = reader.string("lastname");
    user.email = reader.string("email");
    user.gender = reader.string("gender");
    user.birthday = reader.real("birthday");
    user.language = reader.string("language");
    return user;
}

base::Dictionary QVCUser::logObject() const {
    // Built on the archive, so a field added there appears in logs as well, and a sensitive one
    // needs replacing here as the email is.
    base::Dictionary out = archive();
    if (email) out["email"] = base::log::redact(*email);
    std::string country = base::Locale::current().countryCode();
    if (!country.empty()) out["country"] = country;
    return out;
}
