#include "qv/QVConfiguration.h"

#include "platform/base/Environment.h"

std::string QVConfiguration::ethernetInterfaceName() {
    return base::environmentValue("CORVANA_MAC_INTERFACE", "");
}
