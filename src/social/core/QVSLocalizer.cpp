#include "social/core/QVSLocalizer.h"

#include "platform/base/Bundle.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "qv/QVLocalization.h"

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
    // The package's own table follows the application language as it changes; a folder chosen
    // here would keep the texts of a language left before the flow, which reloads them, exists.
    reloadBundleWithLanguage({});
}

std::string QVSLocalizer::language() const {
    return QVLocalization::applicationLanguage();
}

void QVSLocalizer::reloadBundleWithLanguage(const std::string& code) {
    bundleLanguage_ = code;
    languageFound_ = false;
    auto main = base::Bundle::main();
    bundle_ = main;
    if (!main || code.empty()) return;
    // Only the package's own top-level folder counts; Bundle refuses names that would leave it.
    auto folder = main->pathForResource(code, "lproj");
    bundle_ = folder ? base::Bundle::atPath(*folder) : nullptr;
    languageFound_ = bundle_ != nullptr;
    if (!bundle_)
        LOG_WARNING("social: no {}.lproj in the package, the social texts are empty", code);
}

std::string QVSLocalizer::localizedStringWithKey(const std::string& key) const {
    if (!bundle_) return {};
    return bundle_->localizedStringForKey(key, "", kTableName);
}
