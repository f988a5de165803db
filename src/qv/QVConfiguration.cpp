/*
 * Reads each setting from the environment at the moment of the call, falling back to a default
 * where there is one.
 */
#include "qv/QVConfiguration.h"

#include "platform/base/Environment.h"

std::string QVConfiguration::ethernetInterfaceName() {
    return base::environmentValue("CORVANA_MAC_INTERFACE", "");
}

std::string QVConfiguration::webHostURL() {
    // Trailing slashes are all removed, so "host//" becomes "host".
    std::string url = base::environmentValue("CORVANA_WEB_HOST_URL", "https://www.nevoria.com");
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::optional<std::string> QVConfiguration::mailRelayPassword() {
    return base::environmentValue("CORVANA_MAIL_RELAY_PASSWORD");
}

std::string QVConfiguration::storeHost() {
    return base::environmentValue("CORVANA_STORE_HOST", "itunes.apple.com");
}

std::string QVConfiguration::storeLookupURL() {
    // The default follows storeHost(), so overriding the host alone moves the lookup too.
    std::string url = base::environmentValue("CORVANA_STORE_LOOKUP_URL", "https://" + storeHost());
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}
