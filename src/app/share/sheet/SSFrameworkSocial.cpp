/*
 * Turns the nested sharing parameters into one share. shareWithSocial finds the place, then the
 * destination by its name, records the start event and dispatches on the type. The destination
 * classes call back into processSocialDict to prepare their dictionary and read its entries
 * through the FromValue helpers, which accept a null pointer, so the result of find() can be
 * passed on unchecked.
 */
#include "app/share/sheet/SSFrameworkSocial.h"

#include <algorithm>
#include <climits>
#include <map>

#include "app/core/DXQVCManager.h"
#include "app/share/sheet/SSFrameworkCopy.h"
#include "app/share/sheet/SSFrameworkFacebook.h"
#include "app/share/sheet/SSFrameworkInstagram.h"
#include "app/share/sheet/SSFrameworkMail.h"
#include "app/share/sheet/SSFrameworkSMS.h"
#include "app/share/sheet/SSFrameworkTwitter.h"
#include "app/share/sheet/SSFrameworkWhatsapp.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Image.h"

namespace {

// The link object a destination dictionary carries under "url".
struct SSFrameworkLink {
    // Kept exactly as given to urlValue, neither parsed nor checked. The type is local to this
    // file, so other code has to go through urlValue and urlFromValue.
    std::string absoluteString;
};

// The first name is the key looked up in the place's dictionary, the second the "social" value of
// the events. They differ only for Facebook, "facebook" against "fb".
struct TypeNames {
    const char* name;
    const char* crmName;
};

// Built once, on the first call. A type without a row has no name and shareWithSocial ignores it,
// so a new destination needs a row here as well as a case in both switches below.
const std::map<SSFrameworkSocialType, TypeNames>& typeNames() {
    static const std::map<SSFrameworkSocialType, TypeNames> table = {
        {SSFrameworkSocialTypeFacebook, {"facebook", "fb"}},
        {SSFrameworkSocialTypeTwitter, {"twitter", "twitter"}},
        {SSFrameworkSocialTypeInstagram, {"instagram", "instagram"}},
        {SSFrameworkSocialTypeSMS, {"sms", "sms"}},
        {SSFrameworkSocialTypeMail, {"mail", "mail"}},
        {SSFrameworkSocialTypeCopy, {"copy", "copy"}},
        {SSFrameworkSocialTypeWhatsapp, {"whatsapp", "whatsapp"}},
    };
    return table;
}

// "maxlength" as a 32-bit signed number, read from a number or a numeric string.
std::optional<std::int64_t> maxLength(const base::Value* value) {
    if (!value) return std::nullopt;
    std::int64_t n = 0;
    if (value->isNumber())
        n = value->intValue();
    else if (const auto* s = value->getString())
        n = base::text::intValue(*s);
    else
        return std::nullopt;
    // Pins larger values to the nearest limit, so 3000000000 becomes 2147483647. It also keeps the
    // subtraction in processSocialDict far from the 64-bit limits.
    return std::clamp<std::int64_t>(n, INT_MIN, INT_MAX);
}

// At most (budget - 2) units of whole characters (a flag or an accented letter stays whole) and
// ".."; a budget of 0 or 1 keeps that much of "..".
std::string cutToBudget(const std::string& text, std::int64_t budget) {
    // The budget must not be negative, as it is converted to an unsigned size; the caller checks
    // this. A budget of 10 leaves up to 8 units and "..", 1 gives "." and 0 gives an empty string.
    if (budget < 2) return std::string("..").substr(0, std::size_t(budget));
    return base::text::graphemePrefix(text, std::size_t(budget - 2)) + "..";
}

// Applies one parameter after another to the string entries at the top level of dict, so text put
// in by one key can be changed again by a later one. With key "%n" and value "Ann", "Hi %n"
// becomes "Hi Ann".
void replacePlaceholders(base::Dictionary& dict, const base::Dictionary& params) {
    for (const auto& [key, replacement] : params) {
        const auto* with = replacement.getString();
        // Parameters that are not strings, such as the "custom" dictionary, are no placeholders,
        // and an empty key has nothing to search for.
        if (!with || key.empty()) continue;
        for (auto& [name, value] : dict) {
            if (const auto* s = value.getString()) value = base::text::replaceAll(*s, key, *with);
        }
    }
}

}  // namespace

// The order of the steps matters. Placeholders go first, so that lengths are measured on the
// replaced text; custom entries go last, so they override what was prepared and are themselves
// neither replaced nor cut.
base::Value SSFrameworkSocial::processSocialDict(const base::Value& socialDict,
                                                 const base::Value& customParamsDict) {
    const auto* params = customParamsDict.getDictionary();
    const auto* source = socialDict.getDictionary();
    // With no custom parameters the dictionary comes back as it is, without cut or footer even if
    // it has a "maxlength".
    if (!params || params->empty() || !source || source->empty()) return socialDict;

    base::Dictionary dict = *source;
    replacePlaceholders(dict, *params);

    auto entry = [&dict](const char* key) -> const base::Value* {
        auto it = dict.find(key);
        return it == dict.end() ? nullptr : &it->second;
    };
    auto footer = stringFromValue(entry("footer"));
    std::int64_t reserved = footer ? std::int64_t(base::text::utf16Length(*footer)) : 0;
    auto noImage = stringFromValue(entry("noimage"));
    // Only the exact string "YES" forbids the picture. Otherwise its allowance is reserved,
    // whether or not the dictionary holds an image.
    const bool pictureAllowed = !(noImage && *noImage == "YES");
    if (pictureAllowed) reserved += kPictureAllowance;

    // Both the cut and the footer depend on a usable "maxlength"; without one the text stays as it
    // is.
    if (auto max = maxLength(entry("maxlength"))) {
        // The extra 1 is the space before the footer. With a maximum of 140, a footer of 10 units
        // and a picture allowed, the budget is 140 - 33 - 1 = 106, so a longer text keeps at most
        // 104 units and "..".
        const std::int64_t budget = *max - reserved - (footer ? 1 : 0);
        auto cut = stringFromValue(entry("text"));
        // The check for budget >= 0 keeps a value such as 20 - 23 = -3 away from cutToBudget.
        if (cut && budget >= 0 && std::int64_t(base::text::utf16Length(*cut)) > budget)
            cut = cutToBudget(*cut, budget);
        // With no text the footer becomes the text by itself, without the leading space.
        if (footer) cut = cut ? *cut + " " + *footer : *footer;
        if (cut) dict["text"] = *cut;
    }

    if (const auto* custom = customParamsDict.find(kCustomKey)) {
        if (const auto* entries = custom->getDictionary()) {
            for (const auto& [key, value] : *entries) {
                // A forbidden picture is not brought in through the custom entries; the other
                // entries are still copied.
                if (key == "image" && !pictureAllowed) continue;
                dict[key] = value;
            }
        }
    }
    return base::Value(std::move(dict));
}

std::optional<std::string> SSFrameworkSocial::stringByType(SSFrameworkSocialType type) {
    auto it = typeNames().find(type);
    if (it == typeNames().end()) return std::nullopt;
    return it->second.name;
}

std::optional<std::string> SSFrameworkSocial::crmNameByType(SSFrameworkSocialType type) {
    auto it = typeNames().find(type);
    if (it == typeNames().end()) return std::nullopt;
    return it->second.crmName;
}

// A type without a case counts as unavailable.
bool SSFrameworkSocial::isAvailableWithSocial(SSFrameworkSocialType type) {
    switch (type) {
        case SSFrameworkSocialTypeFacebook:
            return SSFrameworkFacebook::isAvailable();
        case SSFrameworkSocialTypeTwitter:
            return SSFrameworkTwitter::isAvailable();
        case SSFrameworkSocialTypeInstagram:
            return SSFrameworkInstagram::isAvailable();
        case SSFrameworkSocialTypeSMS:
            return SSFrameworkSMS::isAvailable();
        case SSFrameworkSocialTypeMail:
            return SSFrameworkMail::isAvailable();
        case SSFrameworkSocialTypeCopy:
            return SSFrameworkCopy::isAvailable();
        case SSFrameworkSocialTypeWhatsapp:
            return SSFrameworkWhatsapp::isAvailable();
        default:
            return false;
    }
}

// The lookups come before any event, so a start event is recorded only once a place, a name and a
// non-empty destination dictionary have been found.
void SSFrameworkSocial::shareWithSocial(SSFrameworkSocialType type, const std::string& place,
                                        const base::Value& dictionary,
                                        const std::shared_ptr<ui::ViewController>& viewController) {
    BASE_DCHECK_MAIN_THREAD();
    const auto* placeDict = dictionary.find(place);
    if (!placeDict || !placeDict->isDictionary() || placeDict->empty()) return;
    auto name = stringByType(type);
    if (!name) return;
    const auto* socialDict = placeDict->find(*name);
    if (!socialDict || !socialDict->isDictionary() || socialDict->empty()) return;
    const base::Value* found = dictionary.find(kParamsKey);
    // Without "params" an empty value is passed on, and processSocialDict then returns the
    // destination dictionary unchanged.
    const base::Value custom = found ? *found : base::Value();

    // The CRM name can be dereferenced unchecked because stringByType has just found the same
    // table row.
    const std::map<std::string, std::string> event{{"social", *crmNameByType(type)}};
    DXQVCManager::defaultManager()->trackEvent(DXCRMShareInitiatedEventId, std::nullopt, event);
    // Holds its own copy of the event, since the answer may come after this method has returned.
    auto completion = [event](bool done) {
        DXQVCManager::defaultManager()->trackEvent(
            done ? DXCRMShareSucceedEventId : DXCRMShareFailedEventId, std::nullopt, event);
    };
    switch (type) {
        case SSFrameworkSocialTypeFacebook:
            SSFrameworkFacebook::shareWithDict(*socialDict, custom, viewController, completion);
            break;
        case SSFrameworkSocialTypeTwitter:
            SSFrameworkTwitter::shareWithDict(*socialDict, custom, viewController, completion);
            break;
        case SSFrameworkSocialTypeSMS:
            SSFrameworkSMS::shareWithDict(*socialDict, custom, viewController, completion);
            break;
        case SSFrameworkSocialTypeMail:
            SSFrameworkMail::shareWithDict(*socialDict, custom, viewController, completion);
            break;
        case SSFrameworkSocialTypeInstagram:
            // This call, Copy and Whatsapp are given no completion, so these shares record the
            // start event here but no success or failure.
            SSFrameworkInstagram::shareWithDict(*socialDict, custom, viewController);
            break;
        case SSFrameworkSocialTypeCopy:
            SSFrameworkCopy::shareWithDict(*socialDict, custom, viewController);
            break;
        case SSFrameworkSocialTypeWhatsapp:
            SSFrameworkWhatsapp::shareWithDict(*socialDict, custom, viewController);
            break;
        default:
            break;
    }
}

base::Value SSFrameworkSocial::urlValue(const std::string& url) {
    return base::Value::object(std::make_shared<SSFrameworkLink>(SSFrameworkLink{url}));
}

std::optional<std::string> SSFrameworkSocial::urlFromValue(const base::Value* value) {
    if (!value) return std::nullopt;
    // An object of another type gives none, and so does a plain string: a link has to be made with
    // urlValue.
    if (auto link = value->getObject<SSFrameworkLink>()) return link->absoluteString;
    return std::nullopt;
}

base::Value SSFrameworkSocial::imageValue(const std::shared_ptr<gfx::Image>& image) {
    // A null picture becomes an empty value rather than an object entry around a null pointer.
    if (!image) return {};
    return base::Value::object(image);
}

std::shared_ptr<gfx::Image> SSFrameworkSocial::imageFromValue(const base::Value* value) {
    return value ? value->getObject<gfx::Image>() : nullptr;
}

// Returns a copy, so the result stays valid when the dictionary is changed afterwards, as
// processSocialDict does with "text".
std::optional<std::string> SSFrameworkSocial::stringFromValue(const base::Value* value) {
    if (!value) return std::nullopt;
    if (const auto* s = value->getString()) return *s;
    return std::nullopt;
}
