#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "crm/client/QVCPlatform.h"
#include "crm/client/QVCRequest.h"
#include "crm/client/QVCUser.h"
#include "crm/client/QVCUserAttributeOperation.h"

namespace com::nevoria::crm::server::core::api2 {
class UpdateProfileRequest;
}

// UpdateProfile (action 1000012): the profile, the platform and attribute operations, each
// when given. Its reply is a plain response.
class QVCUpdateProfileRequest : public QVCRequest {
  public:
    static constexpr std::uint32_t kAction = 1000012;
    QVCUpdateProfileRequest();

    std::optional<QVCUser> user;
    std::optional<QVCPlatform> platform;
    std::vector<QVCUserAttributeOperation> operations;

    com::nevoria::crm::server::core::api2::UpdateProfileRequest& payload();
    // "user" and "platform" when present, "operations" when not empty.
    base::Value logObject() const override;

  protected:
    void createPayloadParser() override;
    void generateData() override;
};
