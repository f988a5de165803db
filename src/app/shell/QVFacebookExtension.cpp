#include "app/shell/QVFacebookExtension.h"

#include "platform/base/Environment.h"
#include "platform/svc/FacebookSettings.h"
#include "qv/QVFacebook.h"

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
    return base::environmentValue(kClientTokenVariable, kDefaultClientToken);
}

std::string QVFacebookExtension::ogObjectURL() {
    return "http://" + base::environmentValue(kWebContentHostVariable, kDefaultWebContentHost) +
           kOpenGraphObjectPath;
}
