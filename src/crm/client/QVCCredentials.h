#pragma once

#include <optional>
#include <string>

#include "platform/base/Value.h"

constexpr const char* kQVCLoginModeDevice = "device";
constexpr const char* kQVCLoginModeUser = "user";

// The identity the CRM server accepted last: login mode ("device" or "user"), login (the
// device or user id) and the customer id of the last sign-up. Saved with the client's state.
struct QVCCredentials {
    std::optional<std::string> login;
    std::optional<std::string> loginMode;
    std::optional<std::string> customerId;

    // The keyed-archive record: "login", "login_mode", "customer_id".
    base::Dictionary archive() const;
    static QVCCredentials fromArchive(const base::Dictionary& record);
    bool operator==(const QVCCredentials&) const = default;
};
