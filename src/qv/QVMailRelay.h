#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/HttpRequest.h"

// The request both mail senders post to a relay script: a form of fields in the given order,
// each value escaped on its own, so no value can add or change a field. HTTPS only.
namespace qvmailrelay {

using Fields = std::vector<std::pair<std::string, std::string>>;

// None (logged) when the configured web host is not an https address.
std::optional<net::HttpRequest> request(const char* scriptPath, const Fields& fields,
                                        double timeoutSeconds);

}  // namespace qvmailrelay
