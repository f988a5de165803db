#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Value.h"

namespace com::nevoria::crm::server::core::api2 {
class UserInfo;
}

// The user's profile as the CRM server is told about it. A new user has an empty nick and
// nothing else.
struct QVCUser {
    std::string nick;
    std::optional<std::string> firstname;
    std::optional<std::string> lastname;
    std::optional<std::string> email;
    std::optional<std::string> gender;
    std::optional<double> birthday;  // seconds since 1970
    std::optional<std::string> language;

    // UserInfo: 1 nick, 2-5 the names, e-mail and gender, 6 birthday in whole milliseconds
    // (0 for a day before 1970), 7 the current locale's country, 8 language; each when present.
    std::unique_ptr<com::nevoria::crm::server::core::api2::UserInfo> message() const;

    // For debug logs: the archived keys and "country", the e-mail address redacted.
    base::Dictionary logObject() const;

    // The keyed-archive record under "nick", "firstname", "lastname", "email", "gender",
    // "birthday", "language".
    base::Dictionary archive() const;
    static QVCUser fromArchive(const base::Dictionary& record);
    bool operator==(const QVCUser&) const = default;
};
