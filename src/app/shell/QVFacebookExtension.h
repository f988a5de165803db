#pragma once

#include <string>
#include <vector>

// The application's extension of the Facebook wrapper: its client token and its permissions.
class QVFacebookExtension {
  public:
    static constexpr const char* kClientTokenVariable = "CORVANA_FACEBOOK_CLIENT_TOKEN";
    // Placeholder until the application is registered with Facebook; the deployment sets the
    // real token in the environment.
    static constexpr const char* kDefaultClientToken = "00000000000000000000000000000000";
    static constexpr const char* kOpenGraphObjectPath = "/facebook/trekora/object.php";
    static constexpr const char* kWebContentHostVariable = "CORVANA_WEB_CONTENT_HOST";
    static constexpr const char* kDefaultWebContentHost = "web.corvana.invalid";

    // Gives the Facebook client library the client token, makes every wrapper answer
    // appPermissions(), and prepares the shared wrapper with them and the Open Graph object URL.
    static void setup();
    // "public_profile", "user_birthday", "email", "publish_actions", a new list every call.
    static std::vector<std::string> appPermissions();

    // The client token: CORVANA_FACEBOOK_CLIENT_TOKEN when set and not empty, else the default.
    // A key: never log it.
    static std::string clientToken();
    // "http://<web content host>/facebook/trekora/object.php".
    static std::string ogObjectURL();
};
