#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crm/client/QVCContainer.h"
#include "platform/gfx/Color.h"

// "page": an HTML page with the files it refers to, fetched with the scripts.
class QVCPageContainer : public QVCContainer {
  public:
    void updateFromDictionary(const base::Value& value) override;
    bool shouldCreateBaseDirectory() const override;
    std::vector<std::string> resources() const override;

    const std::vector<std::string>& files() const { return files_; }
    const base::Value& scrollable() const { return scrollable_; }
    const std::optional<gfx::Color>& backgroudColor() const { return backgroudColor_; }
    const std::optional<std::string>& blur() const { return blur_; }
    // 2 (dark) for "dark", 0 (extra light) for "extra_light", 1 (light) otherwise.
    int blurStyle() const;

  protected:
    std::vector<std::pair<std::string, std::string>> missingFiles() const override;

  private:
    std::vector<std::string> files_;
    base::Value scrollable_;
    std::optional<gfx::Color> backgroudColor_;
    std::optional<std::string> blur_;
};

// "banner": a page shown as a banner over the application.
class QVCBannerContainer : public QVCPageContainer {
  public:
    void updateFromDictionary(const base::Value& value) override;
    // false hides the banner's close button.
    const std::optional<bool>& nativeClose() const { return nativeClose_; }
    // true lets the banner cover the status bar.
    const std::optional<bool>& fullscreen() const { return fullscreen_; }

  private:
    std::optional<bool> nativeClose_;
    std::optional<bool> fullscreen_;
};
