/*
 * Forwards each lookup to the shared DXULocalizationManager and keeps no texts here, so nothing
 * needs clearing after a language switch.
 */
#include "app/core/Localization.h"

#include "app/core/DXULocalizationManager.h"
#include "platform/base/SharedSlot.h"

std::shared_ptr<Localization> Localization::instance() {
    static base::SharedSlot<Localization> slot;
    return slot.get();
}

std::string Localization::stringWithKey(const std::string& key) const {
    return DXULocalizationManager::shared()->localizedStringForKey(key);
}
