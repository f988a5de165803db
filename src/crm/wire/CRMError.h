#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Error.h"

constexpr const char* kCRMErrorDomain = "com.nevoria.qvcrm";
constexpr const char* kRXCompressionErrorDomain = "RXCompressionErrorDomain";

// Errors of the CRM layers, and the log tag that stands for a session id.
class CRMError {
  public:
    // An error in the CRM domain; the CRM client uses the server's status codes as codes.
    static base::Error errorWithCode(std::int64_t code, base::Value userInfo = {});
    // The error of a failed inflate: "Decompression of data failed with code %i".
    static base::Error compressionError(int zlibCode);
    // A short, non-reversible tag for a session id in log lines ("-" when there is none).
    static std::string sessionTag(std::string_view sessionId);
};
