#include "app/core/Localization.h"

#include "app/core/DXULocalizationManager.h"

std::shared_ptr<Localization> Localization::instance() {
    static auto shared = std::make_shared<Localization>();
    return shared;
}

std::string Localization::stringWithKey(const std::string& key) const {
    return DXULocalizationManager::shared()->localizedStringForKey(key);
}
