#include "app/core/DXULocalizationManager.h"

#include <algorithm>
#include <functional>

#include "app/core/CRFileUtils.h"
#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/UserDefaults.h"

namespace files = base::files;

namespace {
base::SharedSlot<DXULocalizationManager>& slot() {
    static base::SharedSlot<DXULocalizationManager> slot;
    return slot;
}
}  // namespace

std::shared_ptr<DXULocalizationManager> DXULocalizationManager::shared() {
    return slot().get();
}

void DXULocalizationManager::resetShared() {
    slot().reset();
}

void DXULocalizationManager::updateLocalizationBundle() {
    shared()->updateBundle();
}

DXULocalizationManager::DXULocalizationManager() {
    initLocalizationBundle();
    auto preferred = base::UserDefaults::standard()->preferredLanguages();
    currentLanguage_ = preferred.empty() ? std::string() : preferred.front();
}

std::string DXULocalizationManager::baseFolder() {
    std::string path = CRFileUtils::cachesPath(kBaseFolderName);
    (void)files::createDirectories(path);
    return path;
}

// An entry of another user where the texts' copy is kept is neither used, replaced nor removed.
bool DXULocalizationManager::leftToItsOwner(const std::string& path) {
    if (!files::isOtherUsersEntry(path)) return false;
    LOG_WARNING("leaving {} as it is: it belongs to another user", path);
    return true;
}

std::optional<std::string> DXULocalizationManager::localizationBundleFullPath() {
    std::string folder = baseFolder();
    if (leftToItsOwner(folder)) return std::nullopt;
    std::optional<std::string> best;
    std::string bestName;
    for (const auto& entry : files::list(folder)) {
        std::string path = folder + "/" + entry;
        if (leftToItsOwner(path)) continue;
        bool isBundle = files::isDirectory(path);
        std::string name = files::deletingPathExtension(entry);
        if (isBundle && (!best || name > bestName)) {
            best = path;
            bestName = name;
            continue;
        }
        (void)files::removeAll(path);
    }
    return best;
}

void DXULocalizationManager::selectPackage() {
    bundle_ = base::Bundle::main();
    selection_ = Selection::Package;
}

// The language folders a selection reads: the one of `language`, or with none those the copy's
// root falls back on, given the copy's languages.
std::vector<std::string> DXULocalizationManager::foldersToCheck(
    const std::vector<std::string>& languages, const std::string& language) {
    const std::string suffix = std::string(".") + kLanguageFolderExtension;
    if (!language.empty()) return {language + suffix};
    std::vector<std::string> folders;
    for (const auto& l : base::Bundle::preferredLocalizationsFrom(
             languages, base::UserDefaults::standard()->preferredLanguages()))
        folders.push_back(l + suffix);
    folders.push_back("Base" + suffix);
    folders.push_back("en" + suffix);
    return folders;
}

// Each folder of a copy is compared with the package once per manager, when lookups are about to
// read it: a launch selects its language several times, and reads one language.
bool DXULocalizationManager::checkedCopyIsIntact(const std::string& copy,
                                                 const std::string& language) {
    if (copy != checkedCopy_) {
        checkedCopy_.clear();
        checkedWhole_ = false;
        checkedFolders_.clear();
    } else if (checkedWhole_) {
        return true;
    }
    const bool checkedBefore = !checkedCopy_.empty();
    if (checkedBefore && !language.empty() &&
        checkedFolders_.count(foldersToCheck({}, language).front()))
        return true;
    std::vector<std::string> unchecked;
    const bool intact = copyIsIntact(copy, [&](const std::vector<std::string>& languages) {
        for (auto& folder : foldersToCheck(languages, language))
            if (!checkedFolders_.count(folder)) unchecked.push_back(std::move(folder));
        return unchecked;
    });
    if (!intact) return false;
    checkedCopy_ = copy;
    checkedFolders_.insert(unchecked.begin(), unchecked.end());
    return true;
}

void DXULocalizationManager::initLocalizationBundle() {
    selectCopy({});
}

void DXULocalizationManager::selectCopy(const std::string& language) {
    // Only this manager changes the base folder: the copy it found serves its later selections.
    if (!foundCopy_) foundCopy_ = localizationBundleFullPath();
    if (const auto& path = foundCopy_) {
        auto b = base::Bundle::atPath(*path);
        if (b && checkedCopyIsIntact(*path, language)) {
            bundle_ = b;
            selection_ = Selection::Root;
            return;
        }
    }
    updateBundle();
}

// A copy of the packaged texts must still match them: a damaged one is made again. The copy
// carries the package files' sizes and times, and anything written to it changes them. Only
// the language folders `folders` picks from the copy's languages are compared file by file.
bool DXULocalizationManager::copyIsIntact(
    const std::string& copy,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& folders) {
    if (files::lastPathComponent(copy) != kBundleName) return true;  // not ours to check
    std::string source = CRFileUtils::resourcePath(kBundleName);
    if (!files::isDirectory(source)) return true;
    const std::string suffix = std::string(".") + kLanguageFolderExtension;
    std::vector<std::string> entries, languages;
    bool intact = files::visitEntries(copy, [&](std::string_view name, bool isFolder) {
        entries.emplace_back(name);
        if (isFolder && name.size() > suffix.size() && name.ends_with(suffix))
            languages.emplace_back(name);
    });
    std::sort(entries.begin(), entries.end());
    std::sort(languages.begin(), languages.end());  // in the order of their folders' names
    for (auto& language : languages) language.resize(language.size() - suffix.size());
    intact = intact && entries == files::list(source);
    const std::vector<std::string> compared =
        intact ? folders(languages) : std::vector<std::string>{};
    for (std::size_t i = 0; intact && i < entries.size(); ++i) {
        const std::string& name = entries[i];
        if (name.ends_with(suffix) &&
            std::find(compared.begin(), compared.end(), name) == compared.end())
            continue;
        intact = files::sameListing(source + "/" + name, copy + "/" + name);
    }
    if (!intact)
        LOG_WARNING("the copy of the texts in {} differs from the package; copying them again",
                    copy);
    return intact;
}

void DXULocalizationManager::updateBundle() {
    foundCopy_.reset();  // looked for again at the next selection
    std::string source = CRFileUtils::resourcePath(kBundleName);
    if (!files::isDirectory(source)) {
        selectPackage();
        return;
    }
    const std::string folder = baseFolder();
    std::string target = folder + "/" + kBundleName;
    const bool foreign = leftToItsOwner(folder) || leftToItsOwner(target);
    if (foreign) copyMadeHere_ = false;
    // A first launch makes the copy at start, then its version change asks for a new one: a copy
    // this manager made that still matches the package is that new one already.
    if (!foreign && (!copyMadeHere_ || !files::sameListing(source, target))) {
        checkedCopy_.clear();
        checkedFolders_.clear();
        copyMadeHere_ = replaceCopy(source, target);
        if (copyMadeHere_) checkedCopy_ = target;
        checkedWhole_ = copyMadeHere_;
    }
    // No copy could be made (a full disk, another user's entry): the package's own texts serve,
    // rather than none.
    auto b = foreign ? nullptr : base::Bundle::atPath(target);
    if (!b) b = base::Bundle::atPath(source);
    if (b) {
        bundle_ = b;
        selection_ = Selection::Root;
    } else {
        selectPackage();
    }
}

bool DXULocalizationManager::replaceCopy(const std::string& source, const std::string& target) {
    // The copy is made beside the base folder, so finding the copy never meets a half-made one.
    std::string temporary = CRFileUtils::cachesPath(".localization-copy");
    std::string old = CRFileUtils::cachesPath(".localization-previous");
    if (leftToItsOwner(temporary) || leftToItsOwner(old)) return false;
    (void)files::removeAll(temporary);
    auto copied = files::copyTree(source, temporary);
    if (!copied) {
        LOG_ERROR("error: {}", copied.error().description());
        (void)files::removeAll(temporary);
        return false;
    }
    (void)files::removeAll(old);
    if (files::exists(target)) {
        if (auto moved = files::moveItem(target, old); !moved)
            LOG_ERROR("error: {}", moved.error().description());
    }
    bool swapped = true;
    if (auto moved = files::moveItem(temporary, target); !moved) {
        LOG_ERROR("error: {}", moved.error().description());
        if (files::exists(old) && !files::exists(target)) (void)files::moveItem(old, target);
        swapped = false;
    }
    (void)files::removeAll(old);
    return swapped;
}

void DXULocalizationManager::switchLanguage(const std::string& code) {
    LOG_INFO("preferredLang: {}", code);
    const bool plainCode = !code.empty() && code.find('/') == std::string::npos &&
                           code.find("..") == std::string::npos;
    selectCopy(plainCode ? code : std::string());  // initLocalizationBundle
    std::shared_ptr<base::Bundle> folder;
    if (bundle_ && selection_ == Selection::Root && plainCode) {
        std::string path = bundle_->bundlePath() + "/" + code + "." + kLanguageFolderExtension;
        folder = base::Bundle::atPath(path);  // none when it is no folder
    }
    if (folder) {
        bundle_ = folder;
        selection_ = Selection::Folder;
    } else {
        selectPackage();
    }
    std::lock_guard lock(languageMutex_);
    currentLanguage_ = code;
}

std::string DXULocalizationManager::localizedStringForKey(const std::string& key) const {
    return localizedStringForKey(key, std::string());
}

std::string DXULocalizationManager::localizedStringForKey(const std::string& key,
                                                          const std::string& table) const {
    auto bundle = bundle_ ? bundle_ : base::Bundle::main();
    if (!bundle) return key;
    return bundle->localizedStringForKey(key, "", table);
}

std::string DXULocalizationManager::currentLanguage() const {
    std::lock_guard lock(languageMutex_);
    return currentLanguage_;
}

std::string DXULocalizationManager::selectionKind() const {
    switch (selection_) {
        case Selection::Folder:
            return "folder";
        case Selection::Root:
            return "root";
        case Selection::Package:
            return "package";
    }
    return "package";
}
