#pragma once

#include "crm/wire/RXTransportDirect.h"
#include "platform/base/Value.h"

// The transport with TLS: 1.2 or later, certificate chain and host name both verified (against
// CORVANA_CA_FILE when set, else the system's store).
class RXTransportDirectSSL : public RXTransportDirect {
  public:
    using RXTransportDirect::RXTransportDirect;

    // The TLS settings the streams get, for logs and tests.
    virtual base::Value streamProperties() const;

  protected:
    bool usesTLS() const override { return true; }
};
