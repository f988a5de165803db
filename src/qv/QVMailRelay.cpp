/*
 * Supplies the configured password and a ready POST form request for the mail relay, or an error
 * value when the configuration does not allow it. Nothing is sent here.
 */
#include "qv/QVMailRelay.h"

#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "qv/QVConfiguration.h"

namespace qvmailrelay {

base::Result<std::string> password() {
    if (auto configured = QVConfiguration::mailRelayPassword()) return *configured;
    LOG_WARNING("the mail relay is not used: CORVANA_MAIL_RELAY_PASSWORD is not set");
    return base::Error::withDescription(
        kErrorDomain, kNoPasswordError,
        "The mail relay's password is not configured (CORVANA_MAIL_RELAY_PASSWORD).");
}

base::Result<net::HttpRequest> request(const char* scriptPath, const Fields& fields,
                                       double timeoutSeconds) {
    std::string host = QVConfiguration::webHostURL();
    // Tested before the fields go into a request; an empty host fails here too.
    if (!base::text::startsWith(host, "https://", true)) {
        LOG_ERROR("the mail relay needs an https address, not {}", host);
        return base::Error::withDescription(kErrorDomain, kInsecureHostError,
                                            "The mail relay needs an https address.");
    }
    // Host and path are joined as they are, so exactly one of them must bring the slash between
    // them.
    net::HttpRequest r(host + scriptPath, "POST");
    r.setFormBody(fields);
    r.setCachePolicy(net::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    r.setHTTPShouldHandleCookies(false);
    r.setTimeoutInterval(timeoutSeconds);
    return r;
}

}  // namespace qvmailrelay
