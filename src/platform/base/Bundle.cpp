/*
 * Finds files in a resource folder and serves the texts and info values kept there. A resource is
 * looked for outside the language folders first, then in those folders in the user's order;
 * localized strings take much the same path and then read the table found. The language list and
 * the info values are filled once, on first use, and loaded tables are kept; a fixed bundle also
 * keeps its listings and probe results. One mutex guards names and probes, another the tables, and
 * stringsTable lets go of the latter before it looks for files.
 */
#include "platform/base/Bundle.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Once.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/UserDefaults.h"

namespace fs = std::filesystem;

namespace base {
namespace {

constexpr std::string_view kLprojSuffix = ".lproj";

bool hasNul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

// One path component that stays where it is put.
bool isSafeName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && !hasNul(name);
}

// A relative folder path with no ".." component.
bool isSafeSubpath(std::string_view sub) {
    if (sub.empty()) return true;
    if (sub.front() == '/' || hasNul(sub)) return false;
    while (!sub.empty()) {
        auto slash = sub.find('/');
        auto part = sub.substr(0, slash);
        if (part == "..") return false;
        if (slash == std::string_view::npos) break;
        sub.remove_prefix(slash + 1);
    }
    return true;
}

std::string executableFolder() {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    // readlink adds no terminating NUL and cuts a long path silently. A result that fills the
    // buffer may have been cut, so it counts as a failure.
    if (n <= 0 || std::size_t(n) == sizeof exe) return "";
    return fs::path(std::string(exe, std::size_t(n))).parent_path().string();
}

std::string findMainPath() {
    // The environment variable wins if it names a folder; a wrong one is logged and passed over.
    // After it the first candidate that is a folder is taken, with ".." folded away by text alone:
    // /opt/app/bin/../share becomes /opt/app/share.
    if (const char* env = std::getenv("CORVANA_RESOURCES"); env && *env) {
        if (files::isDirectory(env)) return env;
        LOG_WARNING("CORVANA_RESOURCES={} is not a folder; looking elsewhere", env);
    }
    std::vector<std::string> candidates;
    if (auto exe = executableFolder(); !exe.empty()) {
        candidates.push_back(files::join(exe, "resources"));
        candidates.push_back(files::join(exe, "../share/corvana/resources"));
    }
#ifdef CORVANA_SOURCE_RESOURCES
    candidates.push_back(CORVANA_SOURCE_RESOURCES);
#endif
    for (const auto& c : candidates)
        if (files::isDirectory(c)) return fs::path(c).lexically_normal().string();
    return "";
}

// Compares without regard to letter case and with "_" equal to "-", so "pt_BR" matches "pt-br".
// Lengths must agree, so "en" does not match "en-US"; preferredLocalizationsFrom tries the shorter
// form itself.
bool matchesLanguage(const std::string& available, std::string_view wanted) {
    if (available.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        char a = available[i] == '_' ? '-'
                                     : char(std::tolower(static_cast<unsigned char>(available[i])));
        char w = wanted[i] == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(wanted[i])));
        if (a != w) return false;
    }
    return true;
}

// Being local to the function, the slot is made on first use, whatever the order in which other
// statics start. Its factory gives null when no folder is found.
SharedSlot<Bundle>& mainSlot() {
    static SharedSlot<Bundle> slot([]() -> std::shared_ptr<Bundle> {
        auto path = findMainPath();
        if (path.empty()) {
            LOG_ERROR("no application package found (set CORVANA_RESOURCES)");
            return nullptr;
        }
        return std::make_shared<Bundle>(path, Bundle::Contents::Fixed);
    });
    return slot;
}

}  // namespace

Bundle::Bundle(std::string path, Contents contents) : path_(std::move(path)), contents_(contents) {}

std::shared_ptr<Bundle> Bundle::main() {
    return mainSlot().get();
}

void Bundle::setMain(std::shared_ptr<Bundle> bundle) {
    mainSlot().set(std::move(bundle));
}

std::shared_ptr<Bundle> Bundle::atPath(const std::string& folder) {
    if (!files::isDirectory(folder)) {
        LOG_DEBUG("no bundle at {}", folder);
        return nullptr;
    }
    return std::make_shared<Bundle>(files::join(folder, ""));
}

// ---- resources

std::optional<std::string> Bundle::lookIn(const std::string& folder,
                                          const std::string& fileName) const {
    // Most names asked for are not in a given folder: the path is made for those that are.
    const auto* names = listedNames(folder);
    if (names && !names->contains(fileName)) return std::nullopt;
    auto path = files::join(files::join(path_, folder), fileName);
    // A listing that holds the name is proof enough, and the file system is not asked again.
    // Without a listing the path is probed.
    if (names || probe(path)) return path;
    return std::nullopt;
}

// A fixed bundle's other folders are not listed: each of their paths is probed once.
bool Bundle::probe(const std::string& path) const {
    if (contents_ != Contents::Fixed) return files::exists(path);
    // Both answers are kept, so a file that appears in a fixed bundle after its path was probed is
    // not seen.
    std::lock_guard lock(namesMutex_);
    auto it = probed_.find(path);
    if (it == probed_.end()) it = probed_.emplace(path, files::exists(path)).first;
    return it->second;
}

// Null means "not listed", not "empty", and the caller has to probe. The root and single language
// folders such as "en.lproj" are listed; "images" and "en.lproj/sub" are not. The pointer outlives
// the lock because names_ owns the listing and its entries are only ever added.
const FolderListing* Bundle::listedNames(std::string_view folder) const {
    if (contents_ != Contents::Fixed) return nullptr;
    if (!folder.empty() &&
        (folder.find('/') != std::string_view::npos || folder.size() <= kLprojSuffix.size() ||
         !folder.ends_with(kLprojSuffix)))
        return nullptr;
    // This must come before the lock is taken, because its first run locks namesMutex_ itself.
    if (folder.empty()) localizations();  // the root is listed with them
    std::lock_guard lock(namesMutex_);
    auto it = names_.find(folder);
    if (it == names_.end()) {
        it = names_.emplace(std::string(folder), FolderListing::list(files::join(path_, folder)))
                 .first;
    }
    return it->second.get();
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view subdirectory,
                                                   std::string_view localization) const {
    if (!type.empty() && type.front() == '.') type.remove_prefix(1);
    if (!isSafeName(name) || !isSafeSubpath(subdirectory) || (!type.empty() && !isSafeName(type)) ||
        (!localization.empty() && !isSafeName(localization))) {
        LOG_WARNING("refusing resource \"{}\" of type \"{}\" in \"{}\": it would leave the bundle",
                    name, type, subdirectory);
        return std::nullopt;
    }
    std::string fileName(name);
    if (!type.empty()) fileName.append(".").append(type);
    std::string sub(subdirectory);

    if (auto p = lookIn(sub, fileName)) return p;
    std::vector<std::string> languages;
    // A language that is asked for is the only one searched. Otherwise the preferred ones come
    // first, then "Base", then "en".
    if (!localization.empty()) {
        languages.emplace_back(localization);
    } else {
        languages = preferredLocalizations();
        languages.push_back("Base");
        languages.push_back("en");
    }
    // Only the language folders the bundle has, each once: a look-up is a call to the system.
    const std::vector<std::string> available = localizations();
    std::vector<std::string_view> searched;
    for (const auto& l : languages) {
        // Names are compared exactly here, so a `localization` must be spelt like its folder:
        // "pt_BR" does not find pt-BR.lproj. `searched` holds views into `languages`, which must
        // not change during the loop.
        if (std::find(available.begin(), available.end(), l) == available.end() ||
            std::find(searched.begin(), searched.end(), l) != searched.end())
            continue;
        searched.push_back(l);
        if (auto p = lookIn(files::join(l + std::string(kLprojSuffix), sub), fileName)) return p;
    }
    return std::nullopt;
}

std::vector<std::string> Bundle::pathsForResources(std::string_view type,
                                                   std::string_view subdirectory) const {
    if (!type.empty() && type.front() == '.') type.remove_prefix(1);
    if (!isSafeSubpath(subdirectory) || (!type.empty() && !isSafeName(type))) {
        LOG_WARNING("refusing resources of type \"{}\" in \"{}\": it would leave the bundle", type,
                    subdirectory);
        return {};
    }
    // Unlike pathForResource, this gathers from both the plain folder and that of the first
    // preferred language, and from no further language. A file name present in both is given
    // twice, once by each path.
    std::vector<std::string> folders{files::join(path_, subdirectory)};
    if (auto preferred = preferredLocalizations(); !preferred.empty())
        folders.push_back(files::join(
            files::join(path_, preferred.front() + std::string(kLprojSuffix)), subdirectory));

    std::vector<std::string> paths;
    for (const auto& folder : folders) {
        if (!files::isDirectory(folder)) continue;
        for (const auto& entry : files::list(folder)) {
            if (!type.empty() && files::pathExtension(entry) != type) continue;
            // Language folders are not resources of the root unless asked for.
            if (type != "lproj" && files::pathExtension(entry) == "lproj") continue;
            paths.push_back(files::join(folder, entry));
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// ---- localizations

std::vector<std::string> Bundle::localizations() const {
    // This runs once, so language folders added later are not seen, whatever the kind of bundle.
    // "de.lproj" has 8 characters; less 6 for the suffix, "de" is left.
    localizationsOnce_([this] {
        if (contents_ != Contents::Fixed) {
            for (const auto& entry : files::listFoldersEndingWith(path_, kLprojSuffix))
                localizations_.push_back(entry.substr(0, entry.size() - kLprojSuffix.size()));
            return;
        }
        // One listing of the root gives its names and its language folders; a later launch
        // reads the one this launch kept.
        const std::string kept = files::join(files::cachesPath(), kKeptRootListing);
        // The stamp is taken before the listing is made: if the folder changes in between, the
        // listing is kept under the older stamp, not a newer one. Without a stamp no kept listing
        // is read or written.
        const auto stamp = FolderListing::stampOf(path_);
        auto names = stamp ? FolderListing::readKept(kept, *stamp) : nullptr;
        if (!names) {
            names = FolderListing::list(path_);
            if (names && stamp)
                if (auto keeping = names->keep(kept, path_, *stamp); !keeping)
                    LOG_DEBUG("the package's listing is not kept: {}",
                              keeping.error().description());
        }
        if (names)
            for (std::string_view folder : names->folders())
                if (folder.size() > kLprojSuffix.size() && folder.ends_with(kLprojSuffix))
                    localizations_.emplace_back(
                        folder.substr(0, folder.size() - kLprojSuffix.size()));
        // The entry is stored even when null, so that a failed listing is not tried again and
        // look-ups in the root fall back to probing.
        std::lock_guard lock(namesMutex_);
        names_.emplace("", std::move(names));
    });
    return localizations_;
}

std::vector<std::string> Bundle::preferredLocalizations() const {
    auto available = localizations();
    // The early return keeps an empty list from preferredLocalizationsFrom, whose fallback takes
    // an element of it. The user's languages are asked for on each call, so the order may change
    // during the bundle's life.
    if (available.empty()) return {};
    return preferredLocalizationsFrom(available, UserDefaults::standard()->preferredLanguages());
}

// With Base, en and pt-BR available, the preferences pt_br and en-GB give pt-BR and en: the first
// matches whole, the second only once cut at its first dash. The result uses the spelling of
// `available` and has no duplicates.
std::vector<std::string> Bundle::preferredLocalizationsFrom(
    const std::vector<std::string>& available, const std::vector<std::string>& preferred) {
    std::vector<std::string> out;
    auto take = [&](std::string_view wanted) {
        for (const auto& a : available) {
            if (a == "Base" || !matchesLanguage(a, wanted)) continue;
            if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
            return true;
        }
        return false;
    };
    for (const auto& p : preferred) {
        if (take(p)) continue;
        auto dash = p.find_first_of("-_");
        if (dash != std::string::npos) take(std::string_view(p).substr(0, dash));
    }
    // Without a match the result is "en" if present, else the first language that is not "Base",
    // else "Base" itself, so it is never empty for a non-empty `available`.
    if (out.empty()) {
        if (std::find(available.begin(), available.end(), "en") != available.end()) {
            out.push_back("en");
        } else {
            auto it = std::find_if(available.begin(), available.end(),
                                   [](auto& a) { return a != "Base"; });
            out.push_back(it != available.end() ? *it : available.front());
        }
    }
    return out;
}

// ---- info values

const Dictionary& Bundle::infoDictionary() const {
    // A missing file passes in silence, while an unreadable or malformed one is logged. In each
    // case info_ stays empty, and since this runs once the file is not read again.
    infoOnce_([this] {
        auto path = files::join(path_, kInfoFileName);
        auto text = readTextFile(path);
        if (!text && text.error().code() == kFileNotFoundError) return;
        if (!text) {
            LOG_WARNING("cannot read {}: {}", path, text.error().description());
            return;
        }
        auto json = parseJson(*text);
        if (!json || !json->isDictionary()) {
            LOG_WARNING("{} is not a JSON object; the bundle has no info values", path);
            return;
        }
        info_ = std::move(*json->getDictionary());
    });
    return info_;
}

Value Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    const auto& info = infoDictionary();
    auto it = info.find(key);
    return it == info.end() ? Value() : it->second;
}

std::string Bundle::bundleIdentifier() const {
    auto v = objectForInfoDictionaryKey("CFBundleIdentifier");
    return v.isString() ? *v.getString() : std::string();
}

// ---- strings tables

std::shared_ptr<const StringsTable> Bundle::table(const std::string& path) const {
    // The lock is held while the file is loaded, so two threads asking for the same path load it
    // once. A caller must therefore not hold tablesMutex_ already.
    std::lock_guard lock(tablesMutex_);
    auto it = tables_.find(path);
    if (it != tables_.end()) return it->second;
    auto loaded = loadStringsFile(path);
    // A broken table counts as empty, and is reported once.
    auto table = std::make_shared<const StringsTable>(loaded ? std::move(*loaded) : StringsTable{});
    tables_.emplace(path, table);
    return table;
}

// A table at the root wins over every language folder, so it is looked for there first, and
// the answer (found or not) holds for the bundle's life (its texts are kept once read anyway); one
// in a language folder is the answer for as long as the preferred order is the same (the
// package's files stay as they are).
std::shared_ptr<const StringsTable> Bundle::stringsTable(std::string_view name) const {
    bool rootLookedIn = false;
    {
        std::lock_guard lock(tablesMutex_);
        // A null entry says the root was searched without success; no entry says it has not been
        // searched yet.
        if (auto it = rootTables_.find(name); it != rootTables_.end()) {
            if (it->second) return it->second;
            rootLookedIn = true;
        }
    }
    if (!rootLookedIn) {
        auto path = lookIn("", std::string(name) + ".strings");
        auto strings = path ? table(*path) : nullptr;
        std::lock_guard lock(tablesMutex_);
        rootTables_.insert_or_assign(std::string(name), strings);
        if (strings) return strings;
    }
    // The key is the name followed by the languages in order, separated by newlines, so a changed
    // preference leads to a fresh look-up while older answers stay stored.
    std::string key(name);
    for (const auto& l : preferredLocalizations()) key.append(1, '\n').append(l);
    {
        std::lock_guard lock(tablesMutex_);
        if (auto it = languageTables_.find(key); it != languageTables_.end()) return it->second;
    }
    auto path = pathForResource(name, "strings");
    if (!path) return nullptr;
    auto strings = table(*path);
    std::lock_guard lock(tablesMutex_);
    // pathForResource searches the root again, so it can find a table there that the first look
    // missed. That table has to replace the null entry in rootTables_.
    if (*path == files::join(path_, std::string(name) + ".strings")) {
        rootTables_.insert_or_assign(std::string(name), strings);  // it came since
    } else {
        languageTables_.emplace(std::move(key), strings);
    }
    return strings;
}

std::string Bundle::localizedStringForKey(std::string_view key, std::string_view value,
                                          std::string_view tableName) const {
    // The key itself is the text of last resort. An entry found with an empty text is returned as
    // it is.
    auto fallback = [&] { return std::string(value.empty() ? key : value); };
    auto strings = stringsTable(tableName.empty() ? kDefaultTable : tableName);
    if (!strings) return fallback();
    auto it = strings->find(std::string(key));
    return it == strings->end() ? fallback() : it->second;
}

}  // namespace base
