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

    QVSLocalizer();

    // Reads texts from "<code>.lproj" of the application package; an empty code, or a code with
    // no such folder, falls back to the package itself.
    void reloadBundleWithLanguage(const std::string& code);
    // The code last asked for.
    const std::string& language() const { return language_; }
    // The folder texts are read from.
    const std::shared_ptr<base::Bundle>& bundle() const { return bundle_; }
    // True when the language's own folder was found.
    bool hasLanguageBundle() const { return languageFound_; }

    // The text of a key; the key itself when missing.
    std::string localizedStringWithKey(const std::string& key) const;

  private:
    std::string language_;
    std::shared_ptr<base::Bundle> bundle_;
    bool languageFound_ = false;
};
