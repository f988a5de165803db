#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "crm/client/QVCPlatform.h"
#include "crm/client/QVCRequest.h"
#include "crm/client/QVCUser.h"
#include "crm/wire/RXResponse.h"

namespace com::nevoria::crm::server::core::api2 {
class Source;
class SignUpRequest;
class SignUpResponse;
}  // namespace com::nevoria::crm::server::core::api2

// Where an install came from. The client never makes one; kept for the request's form.
struct QVCTrafficSource {
    std::optional<std::string> campaignId;
    std::optional<std::string> subcampaignId;
    std::optional<std::string> sourceAppId;
    std::optional<std::string> publisherId;

    std::unique_ptr<com::nevoria::crm::server::core::api2::Source> message() const;
    // The present values under the archive keys.
    base::Dictionary logObject() const;

    // "campaign_id", "subcampaign_id", "source_app_id", "publisher_id".
    base::Dictionary archive() const;
    static QVCTrafficSource fromArchive(const base::Dictionary& record);
    bool operator==(const QVCTrafficSource&) const = default;
};

// The reply to a sign-up: the customer id and the new session id ("" when absent).
class QVCSignUpResponse : public RXResponse {
  public:
    std::string customerId();
    std::optional<std::string> sessionId() const override;
    com::nevoria::crm::server::core::api2::SignUpResponse& payload();

  protected:
    void createPayloadParser() override;
};

// SignUp (action 1000010): a device or user login with the platform, the profile and the
// install time. Carries no session id.
class QVCSignUpRequest : public QVCRequest {
  public:
    static constexpr std::uint32_t kAction = 1000010;
    QVCSignUpRequest();
    RXResponseClass responseClass() const override;

    std::optional<std::string> appId;
    std::optional<std::string> customerId;
    std::optional<std::string> login;
    std::optional<std::string> loginMode;
    bool shouldUpgrade = false;
    std::optional<QVCPlatform> platform;
    std::optional<QVCUser> user;
    std::optional<QVCTrafficSource> source;
    std::optional<double> installTime;  // seconds since 1970

    com::nevoria::crm::server::core::api2::SignUpRequest& payload();
    // The present values, each record as its own log object.
    base::Value logObject() const override;

  protected:
    void createPayloadParser() override;
    void generateData() override;
};
