// libFuzzer target: offer and container setting values as the CRM server sends them, and the
// content scripts and globals they bring (evaluated in the sandbox with small limits).
#include <cstddef>
#include <cstdint>
#include <string>

#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCContainer.h"
#include "crm/client/QVCOffer.h"
#include "crm/client/QVCPageContainer.h"
#include "crm/client/QVCScriptContext.h"
#include "platform/base/Json.h"
#include "platform/base/fuzz/FuzzQuiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    static const bool ready = [] {
        QVCBaseManager::registerSettingKinds();
        QVCScriptContext::setLimits({1u << 20, 0.05});
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The whole input as a script, with an empty page around it.
    (void)QVCScriptContext::evaluate({}, {}, {text}, std::string("result"));
    auto value = base::parseJson(text);
    if (!value) return 0;
    QVCSetting record("fuzz", value.value());
    if (auto offer = QVCOffer::setting(record)) {
        (void)offer->priority();
        (void)offer->params();
    }
    if (auto box = QVCContainer::setting(record)) {
        for (const auto& reference : box->resources()) {
            (void)box->cachedPathForScript(reference);
            (void)box->cachedPathWithFileURL(reference);
        }
        if (box->contentScripts().empty()) {
            auto content = box->contentWithParams(box->contentVars());
            (void)content.ok();
        } else if (box->contentMain()) {
            (void)QVCScriptContext::evaluate(box->contentVars(), {}, {}, box->contentMain());
        }
        if (auto page = std::dynamic_pointer_cast<QVCPageContainer>(box)) (void)page->blurStyle();
    }
    return 0;
}
