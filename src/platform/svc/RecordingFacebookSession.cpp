#include "platform/svc/RecordingFacebookSession.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Text.h"
#include "platform/svc/FacebookSettings.h"

namespace svc {

namespace {

using base::text::asciiLowercase;

// The URL's scheme, lower-cased; empty when it has none.
std::string schemeOf(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    const std::string scheme = url.substr(0, colon);
    const bool valid = std::isalpha(static_cast<unsigned char>(scheme[0])) &&
                       std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                           return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                       });
    return valid ? asciiLowercase(scheme) : std::string();
}

}  // namespace

bool RecordingFacebookSession::handleOpenURL(const std::string& url) {
    const std::string appId = FacebookSettings::defaultAppID();
    const bool handled = !appId.empty() && schemeOf(url) == asciiLowercase("fb" + appId);
    record("handleOpenURL", base::Value::dictionary({{"url", url}, {"handled", handled}}));
    return handled;
}

void RecordingFacebookSession::handleDidBecomeActive() {
    record("handleDidBecomeActive");
}

void RecordingFacebookSession::close() {
    closed_ = true;
    record("close");
}

}  // namespace svc
