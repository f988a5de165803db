#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/FolderListing.h"
#include "platform/base/Once.h"
#include "platform/base/StringsTable.h"
#include "platform/base/Value.h"

namespace base {

// A folder of resources: the application package or any folder opened as one. Localized
// resources live in "<language>.lproj" folders; info values come from "Info.json" at the root.
class Bundle {
  public:
    static constexpr const char* kDefaultTable = "Localizable";
    static constexpr const char* kInfoFileName = "Info.json";
    static constexpr const char* kKeptRootListing = "PackageNames";  // in the home's caches

    // The application package, found in this order: $CORVANA_RESOURCES, <executable dir>/resources,
    // <executable dir>/../share/corvana/resources, the source tree's resources folder.
    // Null when none of them exists.
    static std::shared_ptr<Bundle> main();
    // Replaces the application package (null: find it again); for tests.
    static void setMain(std::shared_ptr<Bundle> bundle);
    // Opens a folder as a bundle; null when it is not a folder.
    static std::shared_ptr<Bundle> atPath(const std::string& folder);

    const std::string& bundlePath() const { return path_; }
    const std::string& resourcePath() const { return path_; }

    // The path of a resource, looked up in the root (or `subdirectory`), then in the language
    // folders of `preferredLocalizations()` (or of `localization` alone), then "Base.lproj" and
    // "en.lproj". With an empty `type` the name may carry its own extension. Names that would
    // leave the bundle ("..", absolute paths, "/" in a name) find nothing.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                               std::string_view subdirectory = "",
                                               std::string_view localization = "") const;
    // Every resource of a type (all, when empty) in the root or `subdirectory` and in the
    // preferred language folder; sorted.
    std::vector<std::string> pathsForResources(std::string_view type,
                                               std::string_view subdirectory = "") const;

    // The ".lproj" folder names without the suffix, sorted; the folder is read once.
    std::vector<std::string> localizations() const;
    // The bundle's localizations that match the preferred-language list, best first; the
    // development localization ("en", else the first) when none matches.
    std::vector<std::string> preferredLocalizations() const;
    // Picks from `available` by `preferred` ("ru-RU" matches "ru-RU", "ru_RU" and then "ru").
    static std::vector<std::string> preferredLocalizationsFrom(
        const std::vector<std::string>& available, const std::vector<std::string>& preferred);

    const Dictionary& infoDictionary() const;
    Value objectForInfoDictionaryKey(std::string_view key) const;
    std::string bundleIdentifier() const;

    // The text of `key` in `table` (default "Localizable"); when missing, `value` if it is
    // non-empty, else the key.
    std::string localizedStringForKey(std::string_view key, std::string_view value = "",
                                      std::string_view table = "") const;

    // Whether the bundle's files may change while it is open. The application package's stay as
    // they are: the names at its root and in its language folders are listed once, and a look-up
    // there asks nothing more of the system; a path in another folder is probed once. The root's
    // listing is kept in the home's caches
    // ("PackageNames") for the next launch, which reads it while the root has not changed.
    enum class Contents { Changing, Fixed };
    explicit Bundle(std::string path, Contents contents = Contents::Changing);
    Contents contents() const { return contents_; }

  private:
    std::optional<std::string> lookIn(const std::string& folder, const std::string& fileName) const;
    // Of a fixed bundle, the names in its root ("") or in a language folder; none for any other
    // folder, one that could not be listed, or a bundle whose files may change.
    const FolderListing* listedNames(std::string_view folder) const;
    bool probe(const std::string& path) const;
    std::shared_ptr<const StringsTable> table(const std::string& path) const;
    std::shared_ptr<const StringsTable> stringsTable(std::string_view name) const;

    std::string path_;
    Contents contents_;
    mutable std::mutex namesMutex_;
    mutable std::map<std::string, std::unique_ptr<const FolderListing>, std::less<>> names_;
    // Of a fixed bundle, whether a path outside its listed folders exists, once asked.
    mutable std::map<std::string, bool, std::less<>> probed_;
    mutable base::Once infoOnce_;
    mutable Dictionary info_;
    // The package's language folders do not change while it runs: listed once.
    mutable base::Once localizationsOnce_;
    mutable std::vector<std::string> localizations_;
    mutable std::mutex tablesMutex_;
    mutable std::map<std::string, std::shared_ptr<const StringsTable>> tables_;
    // Tables looked for at the root, by name (null: not there): no preferred language can move
    // them.
    mutable std::map<std::string, std::shared_ptr<const StringsTable>, std::less<>> rootTables_;
    // Tables found in a language folder, by name and the preferred order they were found for.
    mutable std::map<std::string, std::shared_ptr<const StringsTable>, std::less<>> languageTables_;
};

}  // namespace base
