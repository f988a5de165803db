#include "qv/QVConfiguration.h"

#include <cstdlib>

std::string QVConfiguration::ethernetInterfaceName() {
    const char* value = std::getenv("CORVANA_MAC_INTERFACE");
    return value ? std::string(value) : std::string();
}
