/*
 * Builds a fresh TLS settings dictionary on each call, taking the peer name from host().
 */
#include "crm/wire/RXTransportDirectSSL.h"

base::Value RXTransportDirectSSL::streamProperties() const {
    base::Dictionary settings;
    settings["ValidatesCertificateChain"] = true;
    settings["PeerName"] = host();
    settings["Level"] = std::string("TLSv1.2");
    return base::Value(std::move(settings));
}
