#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crm/client/QVCRequest.h"
#include "crm/client/QVCSetting.h"
#include "crm/client/QVCUserAttribute.h"
#include "crm/wire/RXResponse.h"

namespace com::nevoria::crm::server::core::api2 {
class GetUserOffersRequest;
class GetUserOffersResponse;
}  // namespace com::nevoria::crm::server::core::api2

// The settings reply: one setting per UserSetting, in order; none when the reply has none. The
// settings and their values are decoded with the payload (off the main loop for a large reply).
// A reply with more than kMaxSettings settings or a payload over kMaxPayloadBytes is refused
// unread, as unreadable.
class QVCGetUserOffersResponse : public RXResponse {
  public:
    static constexpr std::size_t kMaxSettings = 1000;
    static constexpr std::size_t kMaxPayloadBytes = 1u << 20;

    std::optional<std::vector<QVCSettingPtr>> settings();
    // The settings' log objects.
    base::Value logObject();
    com::nevoria::crm::server::core::api2::GetUserOffersResponse& payload();

  protected:
    void createPayloadParser() override;
    std::size_t maxPayloadSize() const override { return kMaxPayloadBytes; }
    bool acceptsPayload(std::string_view bytes) const override;
    void payloadDecoded() override;

  private:
    std::optional<std::vector<QVCSettingPtr>> settings_;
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
    // "params" when not empty.
    base::Value logObject() const override;

  protected:
    void createPayloadParser() override;
    void generateData() override;
};
