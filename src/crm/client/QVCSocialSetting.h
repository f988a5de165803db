#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "crm/client/QVCBaseSetting.h"

// The social feed's banner ("qvsocial_settings"): its image and the links a tap opens.
class QVCSocialSetting : public QVCBaseSetting {
  public:
    void updateFromDictionary(const base::Value& value) override;
    const std::optional<std::string>& bannerImage() const { return bannerImage_; }
    const std::optional<std::string>& bannerLocalLink() const { return bannerLocalLink_; }
    const std::optional<std::string>& bannerLink() const { return bannerLink_; }
    const std::optional<std::string>& baseDirectory() const { return baseDirectory_; }

    // The banner's cached file, Caches/QVCRM/<setting id>/<file name>; the completion gets its
    // path or none, and is never called without a folder.
    void getBannerWithCompletion(std::function<void(const std::optional<std::string>&)> completion);
    std::optional<std::string> cachedPathWithFileURL(const std::optional<std::string>& url) const;
    // The installed application's link when it can be opened, else the web link through the
    // URL handler with in-application store pages.
    void handleBannerUrl();
    // A local link the banner may open: https, the store's links and this application's own
    // schemes.
    static bool isAllowedLocalLink(std::string_view url);

  private:
    std::optional<std::string> bannerImage_;
    std::optional<std::string> bannerLocalLink_;
    std::optional<std::string> bannerLink_;
    std::optional<std::string> baseDirectory_;
};
