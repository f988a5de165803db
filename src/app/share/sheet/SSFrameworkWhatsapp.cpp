/*
 * Merges the two dictionaries, takes the text alone from the result and sends it as a link that
 * the system opens.
 */
#include "app/share/sheet/SSFrameworkWhatsapp.h"

#include "app/share/sheet/SSFrameworkSocial.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/ui/Application.h"

bool SSFrameworkWhatsapp::isAvailable() {
    return ui::Application::shared().canOpenURL(kAppURL);
}

// Encoding keeps the text inside one query value: "a b&c" becomes "a%20b%26c".
std::string SSFrameworkWhatsapp::sendURL(const std::string& text) {
    // Only letters, digits and "-._~" stay as they are.
    return "whatsapp://send?text=" + base::text::percentEncode(text);
}

void SSFrameworkWhatsapp::shareWithDict(const base::Value& dict,
                                        const base::Value& customParamsDict,
                                        const std::shared_ptr<ui::ViewController>& /*vc*/) {
    BASE_DCHECK_MAIN_THREAD();
    const base::Value d = SSFrameworkSocial::processSocialDict(dict, customParamsDict);
    // Missing text counts as empty, so the link then ends at "text=".
    const std::string url =
        sendURL(SSFrameworkSocial::stringFromValue(d.find("text")).value_or(""));
    auto& app = ui::Application::shared();
    // A link the system cannot open is dropped silently.
    if (app.canOpenURL(url)) app.openURL(url);
}
