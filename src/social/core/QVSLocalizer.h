#pragma once

#include <memory>
#include <string>

namespace base {
class Bundle;
}

// The social library's text lookup: table "QVSLocalizable" in the application package's folder
// of the chosen language.
class QVSLocalizer {
  public:
    static constexpr const char* kTableName = "QVSLocalizable";

    static std::shared_ptr<QVSLocalizer> localizer();
    // Forgets the shared localizer; for tests.
    static void resetLocalizer();

    // Reads the package's own table, which answers in the application language.
    QVSLocalizer();

    // An empty code reads the application package's own table; another code reads
    // "<code>.lproj" of the package, and a code without that folder leaves no bundle, so every
    // lookup gives an empty text.
    void reloadBundleWithLanguage(const std::string& code);
    // The application language (QVLocalization::applicationLanguage).
    std::string language() const;
    // The code the texts were last loaded for.
    const std::string& bundleLanguage() const { return bundleLanguage_; }
    // The folder texts are read from; none for a language without one.
    const std::shared_ptr<base::Bundle>& bundle() const { return bundle_; }
    // True when the language's own folder was found.
    bool hasLanguageBundle() const { return languageFound_; }

    // The text of a key; the key itself when the table lacks it; empty without a bundle.
    std::string localizedStringWithKey(const std::string& key) const;

  private:
    std::string bundleLanguage_;
    std::shared_ptr<base::Bundle> bundle_;
    bool languageFound_ = false;
};
