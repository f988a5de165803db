/*
 * Reads the custom data of a push from JSON text into typed fields and tells which link schemes
 * may be opened. The two are separate steps: parse keeps a link whatever its scheme, so
 * isAllowedLink has to be asked before the link is opened.
 */
#include "crm/client/QVCPushData.h"

#include <array>

#include "platform/base/Json.h"
#include "platform/base/Text.h"

namespace {

// A text member, or a whole number as its text; anything else is absent.
std::optional<std::string> idText(const base::Value& object, const char* key) {
    const base::Value* value = object.find(key);
    if (!value) return std::nullopt;
    if (value->isString()) return value->stringValue();
    // The server may send an id either way: 42 and "42" both give the text "42".
    if (value->isInteger()) return value->description();
    return std::nullopt;
}

std::optional<std::string> pushText(const base::Value& object, const char* key) {
    const base::Value* value = object.find(key);
    if (!value || !value->isString()) return std::nullopt;
    return value->stringValue();
}

}  // namespace

std::optional<QVCPushData> QVCPushData::parse(std::string_view text) {
    // Plain-text custom data is some other sender's: not ours to read, and not worth a warning.
    auto first = text.find_first_not_of(" \t\r\n");
    // The npos test comes first because text[npos] would read out of range for empty or blank
    // text.
    if (first == std::string_view::npos || text[first] != '{') return std::nullopt;
    auto parsed = base::parseJson(text);
    if (!parsed || !parsed.value().isDictionary()) return std::nullopt;
    QVCPushData data;
    data.object = std::move(parsed.value());
    data.crmPushId = idText(data.object, kCrmPushIdKey);
    data.trackableToken = ::pushText(data.object, kTrackableTokenKey);
    data.settingId = idText(data.object, kSettingIdKey);
    data.link = ::pushText(data.object, kLinkKey);
    // An empty link counts as no link, so callers need to test for presence alone.
    if (data.link && data.link->empty()) data.link.reset();
    if (const base::Value* itunes = data.object.find(kItunesKey))
        data.itunes = itunes->boolValue(false);
    return data;
}

bool QVCPushData::isAllowedLink(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string scheme = base::text::asciiLowercase(url.substr(0, colon));
    static constexpr std::array<std::string_view, 4> kAllowed{"http", "https", "itms", "itms-apps"};
    for (auto allowed : kAllowed)
        if (scheme == allowed) return true;
    return false;
}
