#pragma once

#include <memory>

#include "crm/wire/RXRequest.h"
#include "crm/wire/RXResponse.h"

class RXResponseError;
// Makes a synthetic response for a request (the "response class" of a failure).
using RXResponseErrorClass =
    std::shared_ptr<RXResponseError> (*)(const std::shared_ptr<RXRequest>&);

// The base of the synthetic responses that stand for a reply that did not come.
class RXResponseError : public RXResponse {
  public:
    template <class T>
    static std::shared_ptr<RXResponseError> responseForRequest(
        const std::shared_ptr<RXRequest>& request) {
        auto response = RXMessage::message<T>();
        response->initWithRequest(request);
        return response;
    }

  protected:
    void initWithRequest(const std::shared_ptr<RXRequest>& request);
    // The text of a key in the application's default strings table, or the key.
    static std::string localizedText(const char* key);
};
