/*
 * Reads the social feed's banner settings, keeps the picture as a file in the setting's folder and
 * opens the banner's links. updateFromDictionary has to run first, since it fills both the links
 * and the folder the picture methods depend on. A tap prefers the local link, which must pass the
 * scheme check, and otherwise hands the web link to QVCURLHandler.
 */
#include "crm/client/QVCSocialSetting.h"

#include "crm/client/QVCSettingFiles.h"
#include "crm/client/QVCURLHandler.h"
#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/base/Text.h"
#include "platform/ui/Application.h"

namespace {
std::optional<std::string> socialText(const base::Value& value, std::string_view key) {
    if (const base::Value* v = value.find(key); v && v->isString()) return *v->getString();
    return std::nullopt;
}

// The schemes this application registers ("CFBundleURLTypes" of its info).
bool isOwnScheme(const std::string& scheme) {
    // The scheme must arrive in lower case, as isAllowedLocalLink passes it: only the registered
    // side is lowered here.
    const base::Value types = base::Bundle::main()->objectForInfoDictionaryKey("CFBundleURLTypes");
    const base::Array* list = types.getArray();
    if (!list) return false;
    for (const base::Value& type : *list) {
        const base::Array* schemes = type["CFBundleURLSchemes"].getArray();
        if (!schemes) continue;
        for (const base::Value& own : *schemes)
            if (base::text::asciiLowercase(own.stringValue()) == scheme) return true;
    }
    return false;
}
}  // namespace

// Just the text before the first colon decides, whatever its case: "HTTPS:" is compared as "https"
// and passes, while a link without a colon is refused.
bool QVCSocialSetting::isAllowedLocalLink(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string scheme = base::text::asciiLowercase(url.substr(0, colon));
    return scheme == "https" || scheme == "itms" || scheme == "itms-apps" || isOwnScheme(scheme);
}

void QVCSocialSetting::updateFromDictionary(const base::Value& value) {
    QVCBaseSetting::updateFromDictionary(value);
    // A null value leaves the banner fields as they were. Any other value replaces all three, so a
    // key that is missing or not a string clears its field.
    if (!value.isNull()) {
        bannerImage_ = socialText(value, "banner_image");
        bannerLocalLink_ = socialText(value, "banner_local_url");
        bannerLink_ = socialText(value, "banner_url");
    }
    if (auto folder = QVCSettingFiles::baseDirectoryForSettingId(settingId()))
        baseDirectory_ = folder;
}

std::optional<std::string> QVCSocialSetting::cachedPathWithFileURL(
    const std::optional<std::string>& url) const {
    if (!baseDirectory_ || !url) return std::nullopt;
    // Named by the whole URL: a new picture under the same file name is a new file.
    return base::files::join(*baseDirectory_, QVCSettingFiles::hashedFileNameForURL(*url));
}

void QVCSocialSetting::getBannerWithCompletion(
    std::function<void(const std::optional<std::string>&)> completion) {
    if (!baseDirectory_) return;
    auto done = [completion](const std::optional<std::string>& path) {
        if (completion) completion(path);
    };
    // Only web addresses: a server-given local path is never read.
    if (!bannerImage_ || bannerImage_->find("://") == std::string::npos) return done(std::nullopt);
    if (!base::files::createDirectories(*baseDirectory_)) return done(std::nullopt);
    auto path = cachedPathWithFileURL(bannerImage_);
    if (!path) return done(std::nullopt);
    // A file already there is answered without a request, since its name stands for this exact
    // URL.
    if (base::files::exists(*path)) return done(path);
    QVCSettingFiles::downloadFile(*bannerImage_, *path, QVCSettingFiles::kMaxPictureBytes, done);
}

void QVCSocialSetting::handleBannerUrl() {
    auto& app = ui::Application::shared();
    if (bannerLocalLink_ && isAllowedLocalLink(*bannerLocalLink_) &&
        app.canOpenURL(*bannerLocalLink_)) {
        (void)app.openURL(*bannerLocalLink_);
        // Once the local link is handed to the system the web link is not tried, whatever openURL
        // reports.
        return;
    }
    if (bannerLink_ && !bannerLink_->empty())
        QVCURLHandler::resolveRedirectsAndOpenWithUrl(*bannerLink_, true);
}
