/*
 * Gives a stored notification its related objects and its display text. The text is chosen by
 * type: known types fill a localized format with the acting user's name, and a top-list text is
 * taken apart and rebuilt in the app's language. Whatever does not fit either way shows the
 * server's own text.
 */
#include "social/core/QVSNotification.h"

#include <charconv>
#include <cstdint>
#include <regex>

#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "social/core/QVSLocalizer.h"
#include "social/core/QVSPhoto.h"
#include "social/core/QVSUser.h"

QVSUser QVSNotification::user() const {
    return getRelated<QVSUser>("user");
}

QVSUser QVSNotification::targetUser() const {
    return getRelated<QVSUser>("targetUser");
}

QVSPhoto QVSNotification::photo() const {
    return getRelated<QVSPhoto>("photo");
}

QVSComment QVSNotification::comment() const {
    return getRelated<QVSComment>("comment");
}

namespace {

// Ties a notification type to the localizer key of its format, which takes one argument, the name.
struct TypeText {
    const char* type;
    const char* key;
};

// "top" is left out because its format takes a place and a count instead of a name.
constexpr TypeText kTypeTexts[] = {
    {"like", "_loc:NotificationLikedMessage"},
    {"fb_friend", "_loc:NotificationFBFriendMessage"},
    {"follow", "_loc:NotificationFollowMessage"},
    {"comment", "_loc:NotificationCommentMessage"},
};

constexpr const char* kTopKey = "_loc:NotificationOverallTopMessage";
constexpr std::size_t kMaxTopText = 1024;

// Digits as the language writes the number; digits too long for a number stay as they are.
std::string localNumber(const std::string& digits, const std::string& language) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Both checks count: the number must fit 64 bits and use up the whole string. The largest that
    // fits is 9223372036854775807, so twenty nines come back unchanged.
    if (error != std::errc() || end != digits.data() + digits.size()) return digits;
    return base::text::localizedInteger(value, language);
}

}  // namespace

std::string QVSNotification::localizedText() const {
    auto localizer = QVSLocalizer::localizer();
    std::string kind = type();
    for (const auto& entry : kTypeTexts) {
        if (kind != entry.type) continue;
        // Without a stored object or a related user the name is empty, and the format is still
        // filled in.
        auto user = object() ? object()->related("user") : nullptr;
        std::string name = user ? user->stringValue("name") : std::string();
        return base::text::format(localizer->localizedStringWithKey(entry.key), {name});
    }
    // Reached only by types outside the table, so the server's text is ignored for the four types
    // in it.
    std::string serverText = text();
    if (kind != "top") return serverText;
    auto top = topPlaceAndCount(serverText);
    if (!top) return serverText;
    return base::text::format(localizer->localizedStringWithKey(kTopKey),
                              {localNumber(top->first, localizer->bundleLanguage()),
                               localNumber(top->second, localizer->bundleLanguage())});
}

std::optional<std::pair<std::string, std::string>> QVSNotification::topPlaceAndCount(
    const std::string& text) {
    // std::regex recurses per character: a long text from the server could exhaust the stack.
    if (text.size() > kMaxTopText) return std::nullopt;
    // Built once and kept, as compiling a regex is costly. "You got 3 place in weekly photo top
    // (100 by gender)" gives "3" and "100".
    static const std::regex top(R"(You got (\d+) place in .+ photo top \((\d+) by gender\))");
    auto begin = std::sregex_iterator(text.begin(), text.end(), top);
    auto end = std::sregex_iterator();
    // Exactly one match, or the server's words stand.
    if (begin == end || std::next(begin) != end) return std::nullopt;
    // The groups are copied out as strings, so the result does not depend on the text passed in.
    const std::smatch& match = *begin;
    return std::make_pair(match[1].str(), match[2].str());
}
