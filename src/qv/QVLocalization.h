#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {
class Bundle;
}

// Posted on the default centre when the application language changed; the new language is in
// the user info under kDeviceLanguageChangedLanguageKey.
constexpr const char* DeviceLanguageChangedNotification = "DeviceLanguageChangedNotification";
constexpr const char* kDeviceLanguageChangedLanguageKey = "language";

// The user's language override: the choice is kept in the user defaults, the per-application
// preferred-language list ("AppleLanguages") is rewritten from it, and the effective language
// decides which language folder ("<language>.lproj") texts and resources come from.
class QVLocalization {
  public:
    static constexpr const char* kApplicationLanguageKey =
        "QV_LOCALIZATION_APPLICATION_LANGUAGE_KEY";

    // A string lookup as bundles answer it.
    using StringLookup = std::function<std::string(const base::Bundle& bundle, std::string_view key,
                                                   std::string_view value, std::string_view table)>;

    // Makes `localizedStringForKey` follow the override for the main bundle (other bundles are
    // untouched).
    static void initLocalization();
    // Replaces the lookup behind `localizedStringForKey`; empty restores the platform's own.
    static void setStringLookup(StringLookup lookup);
    // The text through the installed lookup (the platform's own until `initLocalization`).
    static std::string localizedStringForKey(const base::Bundle& bundle, std::string_view key,
                                             std::string_view value = "",
                                             std::string_view table = "");

    static void setSupportedLanguages(std::vector<std::string> languages);
    // The effective language: the first preferred language that is supported (exact match),
    // else the main bundle's first preferred localization. Cached until the next update.
    static std::string applicationLanguage();
    static std::optional<std::string> selectedApplicationLanguage();
    // Stores the choice (empty: back to the device's preferences), applies it, and posts
    // DeviceLanguageChangedNotification when the effective language changed.
    static void changeApplicationLanguage(const std::string& language);
    static void updateApplicationLanguage();

    // Forgets the cached language and the supported list; for tests.
    static void resetForTesting();
};

// Lookups in the effective language's folder of a bundle.
// The folder "<applicationLanguage>.lproj" of the bundle as a bundle; none when it is missing.
std::shared_ptr<base::Bundle> localizedBundle(const base::Bundle& bundle);
// For the main bundle the language folder answers; none when it is missing.
std::optional<std::string> qvLocalizedStringForKey(const base::Bundle& bundle, std::string_view key,
                                                   std::string_view value, std::string_view table);
// The platform's own lookup.
std::string oldLocalizedStringForKey(const base::Bundle& bundle, std::string_view key,
                                     std::string_view value, std::string_view table);
// The resource in the language folder when it is there, else the bundle's own; the type "lproj"
// never looks inside the language folder.
std::optional<std::string> qvLocalizedPathForResource(const base::Bundle& bundle,
                                                      std::string_view name, std::string_view type);
// The same as a "file://" URL.
std::optional<std::string> qvLocalizedURLForResource(const base::Bundle& bundle,
                                                     std::string_view name,
                                                     std::string_view extension);
// The main bundle's language folder.
std::shared_ptr<base::Bundle> currentBundle();
