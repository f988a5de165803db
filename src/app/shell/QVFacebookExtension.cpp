#include "app/shell/QVFacebookExtension.h"

#include <cstdlib>

#include "platform/svc/FacebookSettings.h"
#include "qv/QVFacebook.h"

namespace {
std::string environmentOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}
}  // namespace

void QVFacebookExtension::setup() {
    svc::FacebookSettings::setClientToken(clientToken());
    QVFacebook::setAppPermissionsProvider(&QVFacebookExtension::appPermissions);
    // The shared wrapper is the one the application goes on to use, so it is the one prepared.
    QVFacebook::defaultFacebook()->prepareWithPermissions(appPermissions(), ogObjectURL());
}

std::vector<std::string> QVFacebookExtension::appPermissions() {
    return {"public_profile", "user_birthday", "email", "publish_actions"};
}

std::string QVFacebookExtension::clientToken() {
    return environmentOr(kClientTokenVariable, kDefaultClientToken);
}

std::string QVFacebookExtension::ogObjectURL() {
    return "http://" + environmentOr(kWebContentHostVariable, kDefaultWebContentHost) +
           kOpenGraphObjectPath;
}
