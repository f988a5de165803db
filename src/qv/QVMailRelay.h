#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Error.h"
#include "platform/net/HttpRequest.h"

// The request both mail senders post to a relay script: a form of fields in the given order,
// each value escaped on its own, so no value can add or change a field. HTTPS only.
namespace qvmailrelay {

constexpr const char* kErrorDomain = "com.nevoria.qvmailrelay";
enum ErrorCode : std::int64_t {
    kNoPasswordError = 1,    // CORVANA_MAIL_RELAY_PASSWORD is not set
    kInsecureHostError = 2,  // the web host is not an https address
};

using Fields = std::vector<std::pair<std::string, std::string>>;

// The configured relay password, or why the relay cannot be used without one.
base::Result<std::string> password();

// The request, or why the relay cannot be used (logged).
base::Result<net::HttpRequest> request(const char* scriptPath, const Fields& fields,
                                       double timeoutSeconds);

}  // namespace qvmailrelay
