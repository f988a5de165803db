#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crm/client/QVCBaseSetting.h"
#include "platform/gfx/Color.h"

constexpr const char* QVCAppsDidUpdateNotification = "QVCAppsDidUpdateNotification";

// One cross-promoted application (setting type "app"): its title, icon, store link, the scheme
// of an installed copy and the state that decides its button.
class QVCAppSetting : public QVCBaseSetting {
  public:
    enum State { Open = 0, Download = 1, Buy = 2, Sale = 3 };

    // Event ids of a followed link and of a followed promotion link.
    static constexpr unsigned kClickEventId = 102;
    static constexpr unsigned kPromoClickEventId = 7;

    void updateFromDictionary(const base::Value& value) override;

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& scheme() const { return scheme_; }
    const std::optional<std::string>& icon() const { return icon_; }
    const std::optional<std::string>& appId() const { return appId_; }
    const std::optional<std::string>& offerAppId() const { return offerAppId_; }
    const std::optional<std::string>& localUrl() const { return localUrl_; }
    const std::optional<std::string>& iTunesUrl() const { return iTunesUrl_; }
    const base::Value& iTunesEnabled() const { return iTunesEnabled_; }
    const base::Value& cloudEnabled() const { return cloudEnabled_; }
    const base::Value& halvioId() const { return halvioId_; }
    const std::optional<std::string>& appDescription() const { return appDescription_; }
    const base::Value& version() const { return version_; }
    const std::optional<std::string>& baseDirectory() const { return baseDirectory_; }
    const std::optional<std::string>& stateName() const { return stateName_; }
    const std::optional<std::string>& downloadUrl() const { return downloadUrl_; }

    State state() const;
    std::optional<std::string> buttonName() const { return buttonNameWithState(state()); }
    static std::optional<std::string> buttonNameWithState(int state);
    // The manager's "app_buttons" title of the button, else the built-in one.
    static std::optional<std::string> buttonTitleWithName(const std::optional<std::string>& name);
    std::optional<std::string> buttonTitle() const { return buttonTitleWithName(buttonName()); }
    std::optional<gfx::Color> buttonColor() const;
    static std::vector<std::string> possibleTitlesList();
    // Button name -> {"title", "color"}, the built-in look.
    static const base::Value& defaultButtonsInfo();

    // The icon's cached file: Caches/QVCRM/<setting id>/[<version>_]<file name>. The completion
    // gets the path, or none when it cannot be stored; it is never called without a folder.
    void getIconWithCompletion(std::function<void(const std::optional<std::string>&)> completion);
    std::optional<std::string> cachedPathWithFileURL(const std::optional<std::string>& url) const;

    void handleLocalUrl();
    void handleiTunesUrl();
    void launchAsLocalApp();
    void trackClickUrl(const std::string& url, bool trackPromoClick);

    // The ads marketplace's cross-promotion offers, as their target URLs; set by the
    // application (the marketplace lives above this library). None set: no offers.
    using OfferTargetsProvider = std::function<std::vector<std::string>()>;
    static void setOfferTargetsProvider(OfferTargetsProvider provider);

  private:
    std::optional<std::string> title_;
    std::optional<std::string> scheme_;
    std::optional<std::string> icon_;
    std::optional<std::string> appId_;
    std::optional<std::string> offerAppId_;
    std::optional<std::string> localUrl_;
    std::optional<std::string> iTunesUrl_;
    base::Value iTunesEnabled_;
    base::Value cloudEnabled_;
    base::Value halvioId_;
    std::optional<std::string> appDescription_;
    base::Value version_;
    std::optional<std::string> baseDirectory_;
    std::optional<std::string> stateName_;
    std::optional<std::string> downloadUrl_;
};
