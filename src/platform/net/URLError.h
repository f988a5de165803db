#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Error.h"

namespace net {

// Errors of HTTP transfers and socket streams, with the codes the system's callers expect.
constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";
constexpr const char* kStreamSSLErrorDomain = "kCFStreamErrorDomainSSL";
constexpr const char* kErrorFailingURLStringKey = "NSErrorFailingURLStringKey";
constexpr const char* kStatusCodeKey = "statusCode";

enum URLErrorCode : std::int64_t {
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorResourceUnavailable = -1008,
    kURLErrorNotConnectedToInternet = -1009,
    kURLErrorBadServerResponse = -1011,
    kURLErrorSecureConnectionRequired = -1022,  // a redirect from https to plain http
    kURLErrorCannotDecodeContentData = -1016,
    kURLErrorCannotParseResponse = -1017,
    kURLErrorDataLengthExceedsMaximum = -1103,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
    kURLErrorCannotCreateFile = -3000,
    kURLErrorCannotWriteToFile = -3003,
};

// Codes of the TLS stream domain for a failed handshake and for a refused certificate.
constexpr std::int64_t kStreamSSLHandshakeFailed = -9806;
constexpr std::int64_t kStreamSSLCertificateRefused = -9807;

inline base::Error urlError(std::int64_t code, const std::string& description,
                            const std::string& url = {}) {
    base::Error e = base::Error::withDescription(kURLErrorDomain, code, description);
    if (!url.empty()) e.userInfo()[kErrorFailingURLStringKey] = url;
    return e;
}

}  // namespace net
