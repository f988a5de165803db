#include "social/core/QVSLocalizer.h"

#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"

namespace {
base::SharedSlot<QVSLocalizer>& localizerSlot() {
    static base::SharedSlot<QVSLocalizer> slot;
    return slot;
}
}  // namespace

std::shared_ptr<QVSLocalizer> QVSLocalizer::localizer() {
    return localizerSlot().get();
}

void QVSLocalizer::resetLocalizer() {
    localizerSlot().reset();
}

QVSLocalizer::QVSLocalizer() {
    reloadBundleWithLanguage({});
}

void QVSLocalizer::reloadBundleWithLanguage(const std::string& code) {
    language_ = code;
    languageFound_ = false;
    auto main = base::Bundle::main();
    bundle_ = main;
    if (!main || code.empty()) return;
    // Only the package's own top-level folder counts; Bundle refuses names that would leave it.
    auto folder = main->pathForResource(code, "lproj");
    if (auto lang = folder ? base::Bundle::atPath(*folder) : nullptr) {
        bundle_ = std::move(lang);
        languageFound_ = true;
        return;
    }
    LOG_INFO("social: no {}.lproj in the package, texts come from its default", code);
}

std::string QVSLocalizer::localizedStringWithKey(const std::string& key) const {
    if (!bundle_) return key;
    return bundle_->localizedStringForKey(key, "", kTableName);
}
