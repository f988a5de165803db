/*
 * Makes errors of the social domain and sorts failures into network trouble and unusable replies.
 */
#include "social/core/QVSErrors.h"

#include "platform/net/URLError.h"
#include "platform/store/ObjectMapper.h"

base::Error QVSErrorWithType(std::int64_t code) {
    return base::Error(kQVSocialErrorDomain, code);
}

base::Error QVSErrorWithStatusCode(std::int64_t code, base::Value userInfo) {
    return base::Error(kQVSocialErrorDomain, code, std::move(userInfo));
}

bool QVSIsNetworkError(const base::Error& error) {
    // The domain is tested first because a code means something only within its domain.
    if (error.domain() != net::kURLErrorDomain && error.domain() != store::kMapperErrorDomain)
        return false;
    switch (error.code()) {
        case net::kURLErrorTimedOut:
        case net::kURLErrorCannotConnectToHost:
        case net::kURLErrorNotConnectedToInternet:
        case net::kURLErrorBadServerResponse:
            return true;
        default:
            return false;
    }
}

bool QVSIsMalformedReply(const base::Error& error) {
    if (error.domain() == kQVSocialErrorDomain)
        return error.code() == QVSErrorNoStatus || error.code() == QVSErrorNoUserId;
    // A mapper error with one of the network codes satisfies both checks, so the order in which a
    // caller asks matters.
    return error.domain() == store::kMapperErrorDomain;
}
