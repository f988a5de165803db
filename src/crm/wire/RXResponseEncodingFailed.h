#pragma once

#include "crm/wire/RXResponseError.h"

constexpr const char* kRXEncodingFailedTextKey = "Request cannot be encoded";

// Stands for a request that could not be serialized (a required field left out) and so never
// left: status 400, given at once rather than after the deadline.
class RXResponseEncodingFailed : public RXResponseError {
  public:
    RXResponseEncodingFailed() { setStatus(400, localizedText(kRXEncodingFailedTextKey)); }
};
