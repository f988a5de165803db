/*
 * Builds the CRM layers' errors and the short tag that stands for a session id in logs.
 */
#include "crm/wire/CRMError.h"

#include <cstdio>

#include "platform/base/Digest.h"
#include "platform/base/Text.h"

base::Error CRMError::errorWithCode(std::int64_t code, base::Value userInfo) {
    return base::Error(kCRMErrorDomain, code, std::move(userInfo));
}

base::Error CRMError::compressionError(int zlibCode) {
    char text[64];
    std::snprintf(text, sizeof text, "Decompression of data failed with code %i", zlibCode);
    // The error's own code is 0; zlib's code appears just in the text.
    return base::Error::withDescription(kRXCompressionErrorDomain, 0, text);
}

std::string CRMError::sessionTag(std::string_view sessionId) {
    if (sessionId.empty()) return "-";
    auto digest = base::sha256(sessionId);
    // Four digest bytes make eight hexadecimal digits.
    return base::text::hexEncode(std::span(digest).first(4));
}
