#include "crm/wire/CRMConfiguration.h"

#include <cstdlib>

#include "crm/wire/RXLog.h"

namespace {

int portFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value <= 0 || value > 65535) {
        RX_LOG("{} is not a port: '{}'", name, text);
        return fallback;
    }
    return int(value);
}

}  // namespace

std::string CRMConfiguration::crmHost() {
    const char* host = std::getenv("CORVANA_CRM_HOST");
    return host && *host ? std::string(host) : std::string(kDefaultHost);
}

int CRMConfiguration::tlsPort() {
    return portFromEnvironment("CORVANA_CRM_PORT", kDefaultTLSPort);
}

int CRMConfiguration::plainPort() {
    return portFromEnvironment("CORVANA_CRM_PLAIN_PORT", kDefaultPlainPort);
}
