/*
 * Copies the redirect URL out of a settings dictionary; a missing or non-text "redirect_url"
 * clears it, while null input leaves it alone.
 */
#include "app/core/DXRedirectURLSetting.h"

void DXRedirectURLSetting::updateFromDictionary(const base::Value& value) {
    QVCBaseSetting::updateFromDictionary(value);
    if (value.isNull()) return;
    const base::Value* url = value.find("redirect_url");
    if (url && url->isString())
        redirectURL_ = *url->getString();
    else
        redirectURL_.reset();
    type_ = 0;
}
