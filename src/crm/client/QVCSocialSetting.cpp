#include "crm/client/QVCSocialSetting.h"

#include "crm/client/QVCSettingFiles.h"
#include "crm/client/QVCURLHandler.h"
#include "platform/base/Files.h"
#include "platform/ui/Application.h"

namespace {
std::optional<std::string> text(const base::Value& value, std::string_view key) {
    if (const base::Value* v = value.find(key); v && v->isString()) return *v->getString();
    return std::nullopt;
}
}  // namespace

void QVCSocialSetting::updateFromDictionary(const base::Value& value) {
    QVCBaseSetting::updateFromDictionary(value);
    if (!value.isNull()) {
        bannerImage_ = text(value, "banner_image");
        bannerLocalLink_ = text(value, "banner_local_url");
        bannerLink_ = text(value, "banner_url");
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
    if (base::files::exists(*path)) return done(path);
    QVCSettingFiles::downloadFile(*bannerImage_, *path, QVCSettingFiles::kMaxPictureBytes, done);
}

void QVCSocialSetting::handleBannerUrl() {
    auto& app = ui::Application::shared();
    if (bannerLocalLink_ && !bannerLocalLink_->empty() && app.canOpenURL(*bannerLocalLink_)) {
        (void)app.openURL(*bannerLocalLink_);
        return;
    }
    if (bannerLink_ && !bannerLink_->empty())
        QVCURLHandler::resolveRedirectsAndOpenWithUrl(*bannerLink_, true);
}
