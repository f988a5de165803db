/*
 * Gives the CRM server's host and ports, taking each from the environment when it is set there and
 * from the built-in default otherwise.
 */
#include "crm/wire/CRMConfiguration.h"

#include <cstdlib>

#include "crm/wire/RXLog.h"
#include "platform/base/Environment.h"

namespace {

int portFromEnvironment(const char* name, int fallback) {
    auto text = base::environmentValue(name);
    if (!text) return fallback;
    char* end = nullptr;
    long value = std::strtol(text->c_str(), &end, 10);
    // Trailing characters ("80a"), an empty text (read as 0) and numbers outside 1-65535 are
    // logged and replaced by the fallback.
    if (*end != '\0' || value <= 0 || value > 65535) {
        RX_LOG("{} is not a port: '{}'", name, *text);
        return fallback;
    }
    return int(value);
}

}  // namespace

std::string CRMConfiguration::crmHost() {
    return base::environmentValue("CORVANA_CRM_HOST", kDefaultHost);
}

int CRMConfiguration::tlsPort() {
    return portFromEnvironment("CORVANA_CRM_PORT", kDefaultTLSPort);
}

int CRMConfiguration::plainPort() {
    return portFromEnvironment("CORVANA_CRM_PLAIN_PORT", kDefaultPlainPort);
}
