/*
 * Binds a synthetic response to its request and finds its text, which is the key itself without a
 * main bundle.
 */
#include "crm/wire/RXResponseError.h"

#include "platform/base/Bundle.h"

void RXResponseError::initWithRequest(const std::shared_ptr<RXRequest>& request) {
    if (request) setCorrelationId(request->correlationId());
    setRequest(request);
}

std::string RXResponseError::localizedText(const char* key) {
    auto bundle = base::Bundle::main();
    return bundle ? bundle->localizedStringForKey(key) : std::string(key);
}
