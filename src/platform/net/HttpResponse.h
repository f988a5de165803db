#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/HttpRequest.h"

namespace net {

// The reply to an HTTP request. A value; `body` is empty for downloads into a file.
struct HttpResponse {
    std::string url;  // the address that answered (after redirects)
    int statusCode = 0;
    HeaderList headers;
    std::string body;
    std::int64_t expectedContentLength = -1;  // -1 when the server did not say
    std::uint64_t receivedBytes = 0;
    bool fromCache = false;

    std::string valueForHTTPHeaderField(std::string_view field) const {
        return headerValue(headers, field);
    }
    std::string MIMEType() const;  // the content type without parameters, lower case
    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

}  // namespace net
