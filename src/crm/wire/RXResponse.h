#pragma once

#include <memory>

#include "crm/wire/RXMessage.h"

class RXRequest;

// A message bound to the request it answers; it keeps the request alive.
class RXResponse : public RXMessage {
  public:
    const std::shared_ptr<RXRequest>& request() const { return request_; }
    void setRequest(std::shared_ptr<RXRequest> request) { request_ = std::move(request); }

    // Copies another message's envelope and fills the payload from it (messageFromMessage).
    void initFromMessage(const RXMessage& other) { initWithMessage(other); }

    std::string description() const override;

  private:
    std::shared_ptr<RXRequest> request_;
};
