#pragma once

#include <optional>
#include <string>

// Settings of the utility library that a deployment may change, each with an environment
// override. Read on every call, so tests can set the environment first.
class QVConfiguration {
  public:
    // The network interface whose hardware address QVEthernetInfo reports
    // (CORVANA_MAC_INTERFACE). Empty: the first interface, by name, that is not the loopback and
    // has a six-byte address.
    static std::string ethernetInterfaceName();

    // The maker's web host that serves the mail relay's scripts and the server timestamp
    // (CORVANA_WEB_HOST_URL), scheme and host without a trailing "/". The relay is reached over
    // HTTPS only.
    static std::string webHostURL();
    // The form password the mail relay expects (CORVANA_MAIL_RELAY_PASSWORD). A secret: never
    // logged, and none is built in: without it the relay is not used.
    static std::optional<std::string> mailRelayPassword();
    // The application store's host for the rating links (CORVANA_STORE_HOST).
    static std::string storeHost();
    // Scheme and host of the store lookup the rate prompt asks (CORVANA_STORE_LOOKUP_URL,
    // default "https://<storeHost>"), without a trailing "/".
    static std::string storeLookupURL();
};
