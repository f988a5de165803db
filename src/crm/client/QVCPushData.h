#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

// The custom data of a received push as the manager acts on it.
struct QVCPushData {
    static constexpr const char* kCrmPushIdKey = "crm_push_id";
    static constexpr const char* kTrackableTokenKey = "trackable_token";
    static constexpr const char* kSettingIdKey = "setting_id";
    static constexpr const char* kLinkKey = "l";
    static constexpr const char* kItunesKey = "itunes";

    base::Value object;  // the whole object, for the ads marketplace
    std::optional<std::string> crmPushId;
    std::optional<std::string> trackableToken;
    std::optional<std::string> settingId;
    std::optional<std::string> link;
    bool itunes = false;

    // The text as JSON; none unless it is an object. Ids given as numbers become their text.
    static std::optional<QVCPushData> parse(std::string_view text);
    // Whether a push may open the link: http, https, itms and itms-apps only.
    static bool isAllowedLink(std::string_view url);
};
