#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace base {
class Bundle;
}

// The language bundle: a copy of the package's "Localization.bundle" in
// Caches/localization, the selected text source (a language folder of the copy, the copy's
// root, or the package itself) and the text lookups. Main thread, except currentLanguage().
class DXULocalizationManager {
  public:
    static constexpr const char* kBundleName = "Localization.bundle";
    static constexpr const char* kBaseFolderName = "localization";
    static constexpr const char* kLanguageFolderExtension = "lproj";

    static std::shared_ptr<DXULocalizationManager> shared();
    // Drops the shared manager; for tests.
    static void resetShared();
    static void updateLocalizationBundle();

    // Caches/localization, created on every call.
    static std::string baseFolder();
    // The best copy in the base folder; strays and lesser copies are deleted. Another user's
    // entries are neither taken nor deleted.
    static std::optional<std::string> localizationBundleFullPath();

    void initLocalizationBundle();
    // Copies the package's bundle under a temporary name and swaps it in, so a failed copy
    // leaves the previous copy in place; selects the copy's root. A copy this manager made that
    // still matches the package is kept as it is.
    void updateBundle();
    // Selects the language folder of the code in the copy; the package when there is none.
    void switchLanguage(const std::string& code);

    std::string localizedStringForKey(const std::string& key) const;
    std::string localizedStringForKey(const std::string& key, const std::string& table) const;

    std::string currentLanguage() const;

    // What is selected, for tests: "folder", "root" or "package".
    std::string selectionKind() const;
    std::shared_ptr<base::Bundle> localizationBundle() const { return bundle_; }

    DXULocalizationManager();

  private:
    enum class Selection { Package, Root, Folder };
    void selectPackage();
    // initLocalizationBundle, checking the copy's folder of `language` (a switch's next
    // selection), or with none the folders the copy's root falls back on.
    void selectCopy(const std::string& language);
    static std::vector<std::string> foldersToCheck(const std::vector<std::string>& languages,
                                                   const std::string& language);
    bool checkedCopyIsIntact(const std::string& copy, const std::string& language);
    // False when `copy` is the copy of the packaged texts and no longer matches them: its
    // entries, the files at its top and the language folders ("en.lproj") `folders` picks from
    // the copy's languages.
    static bool copyIsIntact(
        const std::string& copy,
        const std::function<std::vector<std::string>(const std::vector<std::string>&)>& folders);
    // True (with a log line) when `path` is another user's entry, to be left as it is.
    static bool leftToItsOwner(const std::string& path);
    // True when the fresh copy is in place.
    static bool replaceCopy(const std::string& source, const std::string& target);

    std::shared_ptr<base::Bundle> bundle_;
    Selection selection_ = Selection::Package;
    bool copyMadeHere_ = false;
    std::optional<std::string> foundCopy_;  // the best copy in the base folder, once looked for
    std::string checkedCopy_;               // the copy found intact or made by this manager
    bool checkedWhole_ = false;             // made by this manager: every folder matches
    std::set<std::string> checkedFolders_;  // of checkedCopy_
    mutable std::mutex languageMutex_;
    std::string currentLanguage_;
};
