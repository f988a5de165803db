#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/client/QVCRequest.h"
#include "crm/client/QVCSetting.h"
#include "crm/client/QVCUserAttribute.h"
#include "crm/wire/RXResponse.h"

namespace com::nevoria::crm::server::core::api2 {
class GetUserOffersRequest;
class GetUserOffersResponse;
}  // namespace com::nevoria::crm::server::core::api2

// The settings reply: one setting per UserSetting, in order; none when the reply has none.
class QVCGetUserOffersResponse : public RXResponse {
  public:
    std::optional<std::vector<QVCSettingPtr>> settings();
    com::nevoria::crm::server::core::api2::GetUserOffersResponse& payload();

  protected:
    void createPayloadParser() override;
};

// GetUserOffers (action 1000013): the settings request with its text parameters. Asks for a
// compressed reply.
class QVCGetUserOffersRequest : public QVCRequest {
  public:
    static constexpr std::uint32_t kAction = 1000013;
    QVCGetUserOffersRequest();
    RXResponseClass responseClass() const override;

    std::vector<QVCKeyValue> params;
    std::vector<std::string> types;

    com::nevoria::crm::server::core::api2::GetUserOffersRequest& payload();

  protected:
    void createPayloadParser() override;
    void generateData() override;
};
