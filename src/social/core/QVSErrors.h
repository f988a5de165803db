#pragma once

#include <cstdint>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

// The social client's own errors.
constexpr const char* kQVSocialErrorDomain = "com.nevoria.qvsocial";
// A server status other than 0 in a mapped reply; the code is the status.
constexpr const char* kQVSSOErrorDomain = "com.nevoria.sso";

enum QVSErrorCode : std::int64_t {
    QVSErrorNotAuthorized = 1,          // reply status 1
    QVSErrorNoCredentials = 401,        // no stored credentials, or not signed in
    QVSErrorDeviceAuthorizing = 600,    // a device authorization is already running
    QVSErrorNoDeviceId = 601,           // registration or login without a device id
    QVSErrorNoUserId = 602,             // login or registration reply without a user id
    QVSErrorUserAuthorizing = 603,      // a user authorization is already running
    QVSErrorStatus = 604,               // reply status other than 0 and 1
    QVSErrorFacebookProfile = 605,      // Facebook profile not a dictionary or without id
    QVSErrorFacebookEmail = 606,        // Facebook profile without e-mail
    QVSErrorMessagesUpdating = 607,     // in-app messages already updating
    QVSErrorMessageDownloading = 608,   // a message's content already downloading
    QVSErrorNoStatus = 609,             // reply without a status
    QVSErrorCredentialsRejected = 610,  // credentials refused at the end of an authorization
};

// NSError(Social): errors of the social domain.
base::Error QVSErrorWithType(std::int64_t code);
base::Error QVSErrorWithStatusCode(std::int64_t code, base::Value userInfo);
// Time-out, refused connection, no internet or a bad reply, in the URL-loading domain or the
// object mapper's.
bool QVSIsNetworkError(const base::Error& error);
// A reply that was JSON but said nothing usable: no status (609), no user id (602), or a shape
// the store's mapper could not read.
bool QVSIsMalformedReply(const base::Error& error);
