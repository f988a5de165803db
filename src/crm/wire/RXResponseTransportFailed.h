#pragma once

#include "crm/wire/RXResponseError.h"

constexpr const char* kRXTransportFailedTextKey = "Connection is lost";

// Stands for a reply lost with its connection: status 400.
class RXResponseTransportFailed : public RXResponseError {
  public:
    RXResponseTransportFailed() { setStatus(400, localizedText(kRXTransportFailedTextKey)); }
};
