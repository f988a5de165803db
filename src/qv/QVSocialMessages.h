#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

// A random ready-made text for a social post, from "facebook_messages.plist" or
// "twitter_messages.plist" (a dictionary from message key to an array of texts) in the
// application language's folder.
class QVSocialMessages {
  public:
    static constexpr const char* kFacebookMessagesFile = "facebook_messages.plist";
    static constexpr const char* kTwitterMessagesFile = "twitter_messages.plist";

    // A uniformly random 32-bit number; replaceable for tests (empty restores the default).
    using RandomSource = std::function<std::uint32_t()>;
    static void setRandomSource(RandomSource source);

    // The element at (random % count); none for an empty array.
    static std::optional<base::Value> randomMessageFromArray(const base::Array& array);
    // None when the file, the key or a text under it is missing or malformed.
    static std::optional<std::string> facebookMessageWithKey(std::string_view key);
    static std::optional<std::string> twitterMessageWithKey(std::string_view key);
    static std::optional<std::string> messageWithKey(std::string_view file, std::string_view key);
};
