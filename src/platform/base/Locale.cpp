/*
 * Settles which language and country the application formats for. Identifiers pass through tidy()
 * as a Locale is built, so languageCode() and countryCode() only split the stored form at its
 * underscores. Locale::current() prefers the locale given to setCurrent(); without one it joins
 * the application's language to the environment's country.
 */
#include "platform/base/Locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/base/Bundle.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"

namespace base {

namespace {

// The one `setCurrent` chose; empty when the environment decides.
SharedSlot<Locale>& chosenLocale() {
    static SharedSlot<Locale> slot(nullptr);
    return slot;
}

std::string tidy(std::string_view id) {
    // Drop the codeset and modifier of POSIX names ("ru_RU.UTF-8@euro").
    id = id.substr(0, std::min(id.find('.'), id.find('@')));
    std::string out(id);
    std::replace(out.begin(), out.end(), '-', '_');
    // "C.UTF-8" lands here too, its codeset already cut off.
    if (out.empty() || out == "C" || out == "POSIX") return "en_US";
    size_t sep = out.find('_');
    std::string language = text::asciiLowercase(out.substr(0, sep));
    // The system names Spanish "sp" (and Spain "SP").
    bool spanish = language == "sp";
    if (spanish) language = "es";
    if (sep == std::string::npos) return language;
    std::string rest = out.substr(sep + 1);
    size_t end = rest.find('_');
    // Only the part before a second underscore is upper-cased: "en-us_x" becomes "en_US_x".
    // Without one, `end` is npos and the size bounds the loop.
    for (size_t i = 0; i < std::min(end, rest.size()); ++i)
        rest[i] = char(std::toupper(static_cast<unsigned char>(rest[i])));
    // Compared after upper-casing, so "sp_sp" also becomes "es_ES"; "es_SP" stays as it is.
    if (spanish && rest.substr(0, end) == "SP") rest.replace(0, 2, "ES");
    return language + "_" + rest;
}

}  // namespace

Locale::Locale(std::string_view identifier) : identifier_(tidy(identifier)) {}

std::string Locale::languageCode() const {
    return identifier_.substr(0, identifier_.find('_'));
}

std::string Locale::countryCode() const {
    size_t sep = identifier_.find('_');
    if (sep == std::string::npos) return {};
    std::string rest = identifier_.substr(sep + 1);
    return rest.substr(0, rest.find('_'));
}

namespace {

Locale environmentLocale() {
    // The first variable set to something wins; an empty one counts as unset.
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return Locale(value);
    }
    return Locale("en_US");
}

// The language the application's texts come in: the package's first preferred localization.
std::string applicationLanguage() {
    const auto bundle = Bundle::main();
    if (!bundle) return {};
    const auto preferred = bundle->preferredLocalizations();
    // Built as a Locale only to normalize it: "pt-BR" gives "pt".
    return preferred.empty() ? std::string() : Locale(preferred.front()).languageCode();
}

}  // namespace

Locale Locale::current() {
    if (auto locale = chosenLocale().peek()) return *locale;
    Locale region = environmentLocale();
    const std::string language = applicationLanguage();
    if (language.empty() || language == region.languageCode()) return region;
    const std::string country = region.countryCode();
    // An English application under LANG=de_DE.UTF-8 gets "en_DE".
    return Locale(country.empty() ? language : language + "_" + country);
}

void Locale::setCurrent(std::optional<Locale> locale) {
    // Passing none empties the slot, and current() follows the environment again.
    chosenLocale().set(locale ? std::make_shared<Locale>(std::move(*locale)) : nullptr);
}

}  // namespace base
