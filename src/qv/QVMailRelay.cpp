#include "qv/QVMailRelay.h"

#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "qv/QVConfiguration.h"

namespace qvmailrelay {

std::optional<net::HttpRequest> request(const char* scriptPath, const Fields& fields,
                                        double timeoutSeconds) {
    std::string host = QVConfiguration::webHostURL();
    if (!base::text::startsWith(host, "https://", true)) {
        LOG_ERROR("the mail relay needs an https address, not {}", host);
        return std::nullopt;
    }
    net::HttpRequest r(host + scriptPath, "POST");
    r.setFormBody(fields);
    r.setCachePolicy(net::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    r.setHTTPShouldHandleCookies(false);
    r.setTimeoutInterval(timeoutSeconds);
    return r;
}

}  // namespace qvmailrelay
