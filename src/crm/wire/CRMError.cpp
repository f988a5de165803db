#include "crm/wire/CRMError.h"

#include <openssl/evp.h>

#include <cstdio>

#include "platform/base/Text.h"

base::Error CRMError::errorWithCode(std::int64_t code, base::Value userInfo) {
    return base::Error(kCRMErrorDomain, code, std::move(userInfo));
}

base::Error CRMError::compressionError(int zlibCode) {
    char text[64];
    std::snprintf(text, sizeof text, "Decompression of data failed with code %i", zlibCode);
    return base::Error::withDescription(kRXCompressionErrorDomain, 0, text);
}

std::string CRMError::sessionTag(std::string_view sessionId) {
    if (sessionId.empty()) return "-";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(sessionId.data(), sessionId.size(), digest, &length, EVP_sha256(), nullptr) !=
        1) {
        return "?";
    }
    return base::text::hexEncode({digest, 4});
}
