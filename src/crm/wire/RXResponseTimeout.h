#pragma once

#include "crm/wire/RXResponseError.h"

constexpr const char* kRXTimeoutTextKey = "CONNECTION_TIME_OUT";

// Stands for a reply that did not come within the deadline: status 408.
class RXResponseTimeout : public RXResponseError {
  public:
    RXResponseTimeout() { setStatus(408, localizedText(kRXTimeoutTextKey)); }
};
