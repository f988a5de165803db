#include "app/core/DXULocalizationManager.h"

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

std::optional<std::string> DXULocalizationManager::localizationBundleFullPath() {
    std::string folder = baseFolder();
    std::optional<std::string> best;
    std::string bestName;
    for (const auto& entry : files::list(folder)) {
        std::string path = folder + "/" + entry;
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

// Each copy is compared with the package once per manager: a launch selects its language
// several times.
bool DXULocalizationManager::checkedCopyIsIntact(const std::string& copy) {
    if (copy == checkedCopy_) return true;
    if (!copyIsIntact(copy)) return false;
    checkedCopy_ = copy;
    return true;
}

void DXULocalizationManager::initLocalizationBundle() {
    if (auto path = localizationBundleFullPath(); path && checkedCopyIsIntact(*path)) {
        if (auto b = base::Bundle::atPath(*path)) {
            bundle_ = b;
            selection_ = Selection::Root;
            return;
        }
    }
    updateBundle();
}

// A copy of the packaged texts must still match them: a damaged one is made again. The copy
// carries the package files' sizes and times, and anything written to it changes them.
bool DXULocalizationManager::copyIsIntact(const std::string& copy) {
    if (files::lastPathComponent(copy) != kBundleName) return true;  // not ours to check
    std::string source = CRFileUtils::resourcePath(kBundleName);
    if (!files::isDirectory(source) || files::sameListing(source, copy)) return true;
    LOG_WARNING("the copy of the texts in {} differs from the package; copying them again", copy);
    return false;
}

void DXULocalizationManager::updateBundle() {
    std::string source = CRFileUtils::resourcePath(kBundleName);
    if (!files::isDirectory(source)) {
        selectPackage();
        return;
    }
    std::string target = baseFolder() + "/" + kBundleName;
    // A first launch makes the copy at start, then its version change asks for a new one: a copy
    // this manager made that still matches the package is that new one already.
    if (!copyMadeHere_ || !files::sameListing(source, target)) {
        checkedCopy_.clear();
        copyMadeHere_ = replaceCopy(source, target);
        if (copyMadeHere_) checkedCopy_ = target;
    }
    if (auto b = base::Bundle::atPath(target)) {
        bundle_ = b;
        selection_ = Selection::Root;
    } else {
        selectPackage();
    }
}

bool DXULocalizationManager::replaceCopy(const std::string& source, const std::string& target) {
    // The copy is made beside the base folder, so finding the copy never meets a half-made one.
    std::string temporary = CRFileUtils::cachesPath(".localization-copy");
    (void)files::removeAll(temporary);
    auto copied = files::copyTree(source, temporary);
    if (!copied) {
        LOG_ERROR("error: {}", copied.error().description());
        (void)files::removeAll(temporary);
        return false;
    }
    std::string old = CRFileUtils::cachesPath(".localization-previous");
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
    initLocalizationBundle();
    std::shared_ptr<base::Bundle> folder;
    if (bundle_ && selection_ == Selection::Root && !code.empty() &&
        code.find('/') == std::string::npos && code.find("..") == std::string::npos) {
        std::string path = bundle_->bundlePath() + "/" + code + "." + kLanguageFolderExtension;
        if (files::isDirectory(path)) folder = base::Bundle::atPath(path);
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
