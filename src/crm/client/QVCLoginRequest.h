#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crm/client/QVCPlatform.h"
#include "crm/client/QVCRequest.h"
#include "crm/wire/RXResponse.h"

namespace com::nevoria::crm::server::core::api2 {
class LoginRequest;
class LoginResponse;
}  // namespace com::nevoria::crm::server::core::api2

// The reply to a login: the new session id ("" when absent).
class QVCLoginResponse : public RXResponse {
  public:
    std::optional<std::string> sessionId() const override;
    com::nevoria::crm::server::core::api2::LoginResponse& payload();

  protected:
    void createPayloadParser() override;
};

// Login (action 1000011) with a stored login and mode. Carries no session id.
class QVCLoginRequest : public QVCRequest {
  public:
    static constexpr std::uint32_t kAction = 1000011;
    QVCLoginRequest();
    RXResponseClass responseClass() const override;

    std::optional<std::string> appId;
    std::optional<std::string> login;
    std::optional<std::string> loginMode;
    std::optional<QVCPlatform> platform;

    com::nevoria::crm::server::core::api2::LoginRequest& payload();
    // "app_id", "login", "login_mode" and "platform", each when present.
    base::Value logObject() const override;

  protected:
    void createPayloadParser() override;
    void generateData() override;
};
