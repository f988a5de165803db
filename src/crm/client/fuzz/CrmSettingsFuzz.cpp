// libFuzzer target: what the CRM server's settings bring as text: colours, file names and links
// (store links, tracking patterns), and setting values read by the typed settings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crm/client/QVCAppSetting.h"
#include "crm/client/QVCCloudSetting.h"
#include "crm/client/QVCFoodSetting.h"
#include "crm/client/QVCSettingFiles.h"
#include "crm/client/QVCSocialSetting.h"
#include "crm/client/QVCURLHandler.h"
#include "crm/client/UIColorQVCRM.h"
#include "platform/base/Json.h"
#include "platform/base/fuzz/FuzzQuiet.h"

// Each input is used twice: first as raw text for the colour, file name and link readers, then, if
// it parses as JSON, as the value of a setting read by the typed settings. Results are discarded,
// since the run looks for crashes and not for wrong answers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    // The input has no terminating zero and may contain zero bytes, so the string is built from
    // its length.
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)UIColorQVCRM::colorWithString(text);
    (void)QVCSettingFiles::isSafeName(text);
    (void)QVCSettingFiles::fileNameForURL(text);
    (void)QVCSettingFiles::baseDirectoryForSettingId(text);
    (void)QVCURLHandler::storeItemIdentifier(text);
    (void)QVCURLHandler::isTrackingLink(text);
    auto value = base::parseJson(text);
    if (!value) return 0;
    QVCSetting record("fuzz", value.value());
    // A typed setting may be refused for this value, so its accessors are called only on one that
    // was made.
    if (auto app = QVCBaseSetting::setting<QVCAppSetting>(record)) {
        (void)app->cachedPathWithFileURL(app->icon());
        (void)app->buttonName();
    }
    if (auto social = QVCBaseSetting::setting<QVCSocialSetting>(record))
        (void)social->cachedPathWithFileURL(social->bannerImage());
    (void)QVCBaseSetting::setting<QVCCloudSetting>(record);
    (void)QVCBaseSetting::setting<QVCFoodSetting>(record);
    return 0;
}
