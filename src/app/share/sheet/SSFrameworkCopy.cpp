/*
 * Gathers the picture and the text of a prepared destination dictionary into one list of
 * pasteboard items, hands that list to the general pasteboard in a single call and then shows a
 * localized alert. The view controller is not used, and no result goes back to the caller.
 */
#include "app/share/sheet/SSFrameworkCopy.h"

#include <string>
#include <vector>

#include "app/core/DXULocalizationManager.h"
#include "app/share/sheet/SSFrameworkSocial.h"
#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Image.h"
#include "platform/svc/Pasteboard.h"
#include "platform/ui/AlertView.h"

void SSFrameworkCopy::shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                                    const std::shared_ptr<ui::ViewController>& /*viewController*/) {
    BASE_DCHECK_MAIN_THREAD();
    const base::Value d = SSFrameworkSocial::processSocialDict(dict, customParamsDict);
    std::vector<svc::Pasteboard::Item> items;
    // A picture that cannot be encoded as PNG is left out, and the text can still be copied alone.
    if (auto image = SSFrameworkSocial::imageFromValue(d.find("image"))) {
        if (auto png = image->pngData()) items.push_back({svc::Pasteboard::kTypePNG, *png});
    }
    if (auto text = SSFrameworkSocial::stringFromValue(d.find("text")))
        items.push_back(
            {svc::Pasteboard::kTypeUTF8PlainText, base::Data(text->begin(), text->end())});
    // Leaving before the pasteboard is fetched keeps its present content and shows no alert.
    if (items.empty()) return;

    auto pasteboard = svc::Pasteboard::generalPasteboard();
    pasteboard->setPersistent(false);
    if (auto status = pasteboard->setItems(std::move(items)); !status)
        LOG_WARNING("copy: {}", status.error().description());
    LOG_INFO("copied {} item(s) to the pasteboard", pasteboard->items().size());
    const auto& texts = *DXULocalizationManager::shared();
    auto alert = std::make_shared<ui::AlertView>(texts.localizedStringForKey(kCopiedTitleKey),
                                                 texts.localizedStringForKey(kCopiedMessageKey),
                                                 nullptr, kOkTitle, std::vector<std::string>{});
    alert->show();
}
