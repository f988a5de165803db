/*
 * Works out one effective language and answers text and resource lookups from that language's
 * folder. changeApplicationLanguage stores the choice, updateApplicationLanguage drops the cached
 * language and rewrites the preferred-language list, and applicationLanguage computes the language
 * again on demand. localizedBundle turns that language into a folder of a bundle for the lookups.
 * The cache, the supported list and the installed lookup share one mutex that is not recursive, so
 * code holding it must not call a function that locks it.
 */
#include "qv/QVLocalization.h"

#include <mutex>

#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"

namespace {

struct LocalizationState {
    std::mutex mutex;
    // Empty means not computed yet; applicationLanguage fills it.
    std::optional<std::string> language;
    std::vector<std::string> supported;
    QVLocalization::StringLookup lookup;
};

LocalizationState& localizationState() {
    static base::SharedSlot<LocalizationState> slot;
    return *slot.get();
}

bool isMainBundle(const base::Bundle& bundle) {
    auto main = base::Bundle::main();
    // Paths are compared too, because two bundle objects can stand for the same folder.
    return main && (main.get() == &bundle || main->bundlePath() == bundle.bundlePath());
}

void writeDefaults(base::UserDefaults& defaults) {
    if (auto status = defaults.synchronize(); !status)
        LOG_ERROR("language: cannot write the defaults: {}", status.error().description());
}

}  // namespace

void QVLocalization::initLocalization() {
    setStringLookup([](const base::Bundle& bundle, std::string_view key, std::string_view value,
                       std::string_view table) {
        // Without a language folder the text comes back empty; neither the key nor `value` takes
        // its place.
        return qvLocalizedStringForKey(bundle, key, value, table).value_or("");
    });
}

void QVLocalization::setStringLookup(StringLookup lookup) {
    std::lock_guard lock(localizationState().mutex);
    localizationState().lookup = std::move(lookup);
}

std::string QVLocalization::localizedStringForKey(const base::Bundle& bundle, std::string_view key,
                                                  std::string_view value, std::string_view table) {
    StringLookup lookup;
    {
        std::lock_guard lock(localizationState().mutex);
        // Copied so that the call below runs without the lock. The lookup from initLocalization
        // reaches applicationLanguage, which locks the same mutex and would otherwise deadlock.
        lookup = localizationState().lookup;
    }
    if (lookup) return lookup(bundle, key, value, table);
    return oldLocalizedStringForKey(bundle, key, value, table);
}

void QVLocalization::setSupportedLanguages(std::vector<std::string> languages) {
    std::lock_guard lock(localizationState().mutex);
    // The cached language is left alone, so a new list counts only once updateApplicationLanguage
    // has cleared the cache, or if nothing was cached yet.
    localizationState().supported = std::move(languages);
}

std::string QVLocalization::applicationLanguage() {
    std::lock_guard lock(localizationState().mutex);
    if (localizationState().language) return *localizationState().language;
    auto main = base::Bundle::main();
    auto candidates = localizationState().supported;
    if (candidates.empty() && main) candidates = main->localizations();
    // The user's order wins over the order of the candidates: preferred "fr", "de" against
    // candidates "de", "fr" gives "fr". A preferred "de-AT" does not match "de".
    for (const auto& preferred : base::UserDefaults::standard()->preferredLanguages()) {
        for (const auto& candidate : candidates) {
            if (candidate == preferred) {
                localizationState().language = candidate;
                return candidate;
            }
        }
    }
    std::string fallback = "en";
    if (main) {
        auto localizations = main->preferredLocalizations();
        if (!localizations.empty()) fallback = localizations.front();
    }
    // The fallback is cached as well, so the search is not repeated until the next update.
    localizationState().language = fallback;
    return fallback;
}

std::optional<std::string> QVLocalization::selectedApplicationLanguage() {
    return base::UserDefaults::standard()->stringForKey(kApplicationLanguageKey);
}

void QVLocalization::updateApplicationLanguage() {
    {
        // Held for the reset only, as applicationLanguage below takes the lock itself.
        std::lock_guard lock(localizationState().mutex);
        localizationState().language.reset();
    }
    auto defaults = base::UserDefaults::standard();
    auto language = selectedApplicationLanguage().value_or("");
    if (language.empty()) {
        // The list may still hold an earlier override. It has to go before the language is
        // computed, or that override would be matched again.
        defaults->remove(base::UserDefaults::kAppleLanguagesKey);
        language = applicationLanguage();
    }
    defaults->setPreferredLanguages({language});
    writeDefaults(*defaults);
}

void QVLocalization::changeApplicationLanguage(const std::string& language) {
    // Read before anything is stored, because the update discards the cached value that the
    // comparison below needs.
    auto old = applicationLanguage();
    auto defaults = base::UserDefaults::standard();
    if (language.empty()) {
        defaults->remove(kApplicationLanguageKey);
    } else {
        (void)defaults->set(kApplicationLanguageKey, language);  // a string always fits
    }
    updateApplicationLanguage();  // writes the defaults once, with the choice
    auto now = applicationLanguage();
    // The effective language decides, not the choice. If "fr" is chosen but not supported, the
    // choice is stored, yet the fallback may equal the old language and then nothing is posted.
    if (now == old) return;
    base::NotificationCenter::defaultCenter().post(
        DeviceLanguageChangedNotification, nullptr,
        base::Value::dictionary({{kDeviceLanguageChangedLanguageKey, now}}));
}

void QVLocalization::resetForTesting() {
    std::lock_guard lock(localizationState().mutex);
    localizationState().language.reset();
    localizationState().supported.clear();
    // The lookup goes too, so texts follow the platform's own lookup until initLocalization is
    // called again.
    localizationState().lookup = nullptr;
}

std::shared_ptr<base::Bundle> localizedBundle(const base::Bundle& bundle) {
    auto language = QVLocalization::applicationLanguage();
    auto folder = base::files::join(bundle.resourcePath(), language + ".lproj");
    // The language becomes part of a path, so it must be a plain folder name. The directory test
    // stands last and touches the disk only for names that passed the others.
    if (language.empty() || language.find('/') != std::string::npos || language == "." ||
        language == ".." || !base::files::isDirectory(folder)) {
        LOG_DEBUG("language: no folder for \"{}\" in {}", language, bundle.resourcePath());
        return nullptr;
    }
    return base::Bundle::atPath(folder);
}

std::optional<std::string> qvLocalizedStringForKey(const base::Bundle& bundle, std::string_view key,
                                                   std::string_view value, std::string_view table) {
    if (!isMainBundle(bundle)) return oldLocalizedStringForKey(bundle, key, value, table);
    auto localized = localizedBundle(bundle);
    // No value tells the caller that the folder is missing, as opposed to a text that was looked
    // up.
    if (!localized) return std::nullopt;
    return oldLocalizedStringForKey(*localized, key, value, table);
}

std::string oldLocalizedStringForKey(const base::Bundle& bundle, std::string_view key,
                                     std::string_view value, std::string_view table) {
    return bundle.localizedStringForKey(key, value, table);
}

std::optional<std::string> qvLocalizedPathForResource(const base::Bundle& bundle,
                                                      std::string_view name,
                                                      std::string_view type) {
    if (type != "lproj") {
        if (auto localized = localizedBundle(bundle)) {
            auto path = localized->pathForResource(name, type);
            // A missing or empty path falls through to the bundle's own resource, so a language
            // folder needs to hold only the files that differ.
            if (path && !path->empty()) return path;
        }
    }
    return bundle.pathForResource(name, type);
}

std::optional<std::string> qvLocalizedURLForResource(const base::Bundle& bundle,
                                                     std::string_view name,
                                                     std::string_view extension) {
    auto path = qvLocalizedPathForResource(bundle, name, extension);
    if (!path) return std::nullopt;
    return "file://" + base::text::percentEncode(*path, "/");
}

std::shared_ptr<base::Bundle> currentBundle() {
    auto main = base::Bundle::main();
    return main ? localizedBundle(*main) : nullptr;
}
