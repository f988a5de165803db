/*
 * Gathers what the share sheet needs to offer the application itself: localized texts with a link
 * filled in, one dictionary per destination, and a picture for the language.
 * runShareUtilOnViewController is the entry; it builds everything anew at each opening and hands
 * it to SSFramework, so a changed language or link shows the next time. Nothing is kept here
 * between calls.
 */
#include "app/share/DXShareUtil.h"

#include "app/achievements/DXOpengraphPoster.h"
#include "app/core/DXQVCManager.h"
#include "app/core/DXRedirectURLSetting.h"
#include "app/core/DXULocalizationManager.h"
#include "app/core/Model.h"
#include "app/share/sheet/SSFramework.h"
#include "app/share/sheet/SSFrameworkSocial.h"
#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/gfx/Image.h"

namespace {

std::string text(const std::string& key) {
    return DXULocalizationManager::shared()->localizedStringForKey(key);
}

// Looks at the scheme only; the rest of the address is not checked.
bool isWebLink(const std::string& url) {
    return base::text::startsWith(url, "https://", true) ||
           base::text::startsWith(url, "http://", true);
}

}  // namespace

// The redirect link is optional and may hold something other than a web address; both cases fall
// through to the Open Graph link. When that is absent too, the result is an empty string.
std::string DXShareUtil::link() {
    auto setting = DXQVCManager::defaultManager()->redirectURLSetting();
    if (setting && setting->redirectURL() && isWebLink(*setting->redirectURL()))
        return *setting->redirectURL();
    return DXOpengraphPoster::shared()->urlForIosActivitySharing().value_or("");
}

// The localized text itself serves as the format string, so each translation must have a
// placeholder that takes one string.
std::string DXShareUtil::linkedText(const std::string& key) {
    return base::text::format(text(key), link());
}

// The url entry comes from the Open Graph poster even when link() put the redirect address in the
// text, so the two can differ.
base::Value DXShareUtil::shareDictForFB() {
    return base::Value::dictionary(
        {{"text", linkedText(kFacebookSharingText)},
         {"url", SSFrameworkSocial::urlValue(
                     DXOpengraphPoster::shared()->urlForIosActivitySharing().value_or(""))}});
}

// The limit is only passed along; the text is not shortened here.
base::Value DXShareUtil::shareDictForTwitter() {
    return base::Value::dictionary(
        {{"text", linkedText(kTwitterSharingText)}, {"maxlength", kTwitterMaxLength}});
}

// WhatsApp reuses the mail text, so editing that translation changes both destinations.
base::Value DXShareUtil::sharingParams() {
    base::Value place = base::Value::dictionary({
        {"facebook", shareDictForFB()},
        {"whatsapp", base::Value::dictionary({{"text", linkedText(kMailSharingText)}})},
        {"instagram", base::Value::dictionary({{"text", linkedText(kInstagramSharingText)}})},
        {"mail", base::Value::dictionary({{"subject", text(kMailSharingSubject)},
                                          {"text", linkedText(kMailSharingText)}})},
        {"sms", base::Value::dictionary({{"text", linkedText(kSMSSharingText)}})},
        {"copy", base::Value::dictionary({{"text", text(kMailSharingSubject)}})},
        {"twitter", shareDictForTwitter()},
    });
    // The outer key must equal the place named when the sheet is opened; both use kPlace.
    return base::Value::dictionary({{kPlace, place}});
}

std::shared_ptr<gfx::Image> DXShareUtil::sharePicture() {
    return gfx::Image::named("share_pic_" + Model::instance()->localizatedDownloadedLink());
}

void DXShareUtil::runShareUtilOnViewController(
    const std::shared_ptr<ui::ViewController>& viewController) {
    SSFramework::instance()->showSharingControllerWithView(nullptr, kPlace, sharingParams(),
                                                           viewController, sharePicture());
}
