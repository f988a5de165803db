/*
 * Reads the page and banner keys of a container and adds the page's own files to what the base
 * container fetches. The files_ list decides whether a base directory is needed, what resources()
 * reports and what missingFiles() still has to fetch.
 */
#include "crm/client/QVCPageContainer.h"

#include <set>

#include "crm/client/UIColorQVCRM.h"
#include "platform/base/Files.h"

namespace {

// Absent and null give none, which keeps "not specified" apart from an explicit false.
std::optional<bool> flag(const base::Value* value) {
    if (!value || value->isNull()) return std::nullopt;
    return value->boolValue();
}

}  // namespace

void QVCPageContainer::updateFromDictionary(const base::Value& value) {
    QVCContainer::updateFromDictionary(value);
    if (!value.isDictionary()) return;
    // Emptied first, so a repeated update does not pile up entries; items that are not strings are
    // skipped.
    files_.clear();
    if (const base::Value* files = value.find("files"); files && files->getArray())
        for (const auto& item : *files->getArray())
            if (const std::string* s = item.getString()) files_.push_back(*s);
    const base::Value* scrollable = value.find("scrollable");
    scrollable_ = scrollable ? *scrollable : base::Value();
    const base::Value* color = value.find("background_color");
    backgroudColor_ = color && color->getString()
                          ? UIColorQVCRM::colorWithString(*color->getString())
                          : std::nullopt;
    const base::Value* blur = value.find("blur");
    blur_ = blur && blur->getString() ? std::optional(*blur->getString()) : std::nullopt;
}

bool QVCPageContainer::shouldCreateBaseDirectory() const {
    return QVCContainer::shouldCreateBaseDirectory() || !files_.empty();
}

std::vector<std::string> QVCPageContainer::resources() const {
    auto out = QVCContainer::resources();
    out.insert(out.end(), files_.begin(), files_.end());
    return out;
}

int QVCPageContainer::blurStyle() const {
    // An unset blur_ equals neither text and so falls through to 1.
    if (blur_ == "dark") return 2;
    if (blur_ == "extra_light") return 0;
    return 1;
}

std::vector<std::pair<std::string, std::string>> QVCPageContainer::missingFiles() const {
    auto out = QVCContainer::missingFiles();
    std::set<std::string> seen;
    // Starts from the base list's target paths, so a page file does not repeat a download already
    // listed there.
    for (const auto& [source, path] : out) seen.insert(path);
    // Page files keep the names the page refers to them by; one file per name.
    for (const auto& reference : files_) {
        auto source = sourceOfReference(reference);
        auto path = cachedPathWithFileURL(reference);
        // The insert comes last, so only a path about to be listed is marked as seen. When two
        // references lead to the same cached path, the first one is fetched and the second is
        // skipped.
        if (!source || !path || base::files::exists(*path) || !seen.insert(*path).second) continue;
        out.emplace_back(*source, *path);
    }
    return out;
}

void QVCBannerContainer::updateFromDictionary(const base::Value& value) {
    QVCPageContainer::updateFromDictionary(value);
    if (!value.isDictionary()) return;
    nativeClose_ = flag(value.find("native_close"));
    fullscreen_ = flag(value.find("fullscreen"));
}
