#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crm/client/QVCRequest.h"
#include "crm/client/QVCUserAttribute.h"
#include "crm/wire/RXResponse.h"

namespace com::nevoria::crm::server::core::api2 {
class GetUserAttributesRequest;
class GetUserAttributesResponse;
}  // namespace com::nevoria::crm::server::core::api2

// The attributes reply: one attribute per UserAttribute, in order.
class QVCGetUserAttributesResponse : public RXResponse {
  public:
    std::vector<QVCUserAttribute> attributes();
    com::nevoria::crm::server::core::api2::GetUserAttributesResponse& payload();

  protected:
    void createPayloadParser() override;
};

// GetUserAttributes (action 1000015) for the given names. Asks for a compressed reply.
class QVCGetUserAttributesRequest : public QVCRequest {
  public:
    static constexpr std::uint32_t kAction = 1000015;
    QVCGetUserAttributesRequest();
    RXResponseClass responseClass() const override;

    std::vector<std::string> names;

    com::nevoria::crm::server::core::api2::GetUserAttributesRequest& payload();

  protected:
    void createPayloadParser() override;
    void generateData() override;
};

// The keep-alive (action 0): no payload, a plain reply.
class QVCPingRequest : public QVCRequest {
  public:
    QVCPingRequest() { setAction(0); }
};
