#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Subscription.h"
#include "platform/ui/View.h"
#include "social/ads/QVSWebView.h"

class QVSMessage;

// Posted on the default centre, no object: a banner starts to appear (no user info); the person
// tapped a link in a banner, before it is handled ("requestURL": the link).
constexpr const char* kQVSWebViewWillShowNotification = "QVSWebViewWillShowNotification";
constexpr const char* kQVSBannerViewWillStartLoadRequestURLNotification =
    "QVSBannerViewWillStartLoadRequestURLNotification";

// A rich message on screen: a half-transparent black layer over the application's first window
// with the message's page in the middle (540 × 620 points on a tablet, the whole screen on a
// phone). A tapped link goes to the ads marketplace's link handling and closes the banner.
class QVSBannerView : public ui::View, public QVSWebViewDelegate {
  public:
    static constexpr double kFadeDuration = 0.3;

    static std::shared_ptr<QVSBannerView> create();
    // A banner with the message's page loading: the cached page (its "{{target_url}}" filled in,
    // escaped), else the page's URL, else nothing.
    static std::shared_ptr<QVSBannerView> bannerWithMessage(const QVSMessage& message);
    std::string className() const override { return "QVSBannerView"; }

    // Pages beyond these show nothing: the page's size, its sections' nesting, the parts the
    // template engine would make of it (each costs it about 150 bytes), the rendered text.
    static constexpr std::size_t kMaxPageBytes = 1 << 20;
    static constexpr int kMaxSectionDepth = 16;
    static constexpr std::size_t kMaxTemplateParts = 100000;
    static constexpr std::size_t kMaxRenderedBytes = 4 << 20;

    // The page text with the message's target URL in place of its "{{target_url}}" fields; the
    // text unchanged when it cannot be rendered or uses an unescaped form; none for a page over
    // the limits above.
    static std::optional<std::string> renderPage(const std::string& text,
                                                 const std::string& targetUrl);

    void show();
    void dismiss(bool animated);
    void close() { dismiss(true); }
    void sizeToFitOrientation(bool transform);
    // The device turned: the page hears of it and the banner lays out for the interface's new
    // orientation, unless it already is.
    void deviceOrientationDidChange();
    bool shouldRotateToOrientation(unsigned orientation) const;

    bool handlesURL() const override { return true; }
    void handleURL(const std::string& url) override;
    void handleClose() override { dismiss(true); }

    const std::shared_ptr<QVSWebView>& webView() const { return webView_; }
    unsigned orientation() const { return orientation_; }

    // The banner on screen, if any.
    static std::shared_ptr<QVSBannerView> visibleBanner();

    void describeState(std::vector<std::string>& parts) const override;
    std::vector<std::string> visibleTexts() const override;

  private:
    std::shared_ptr<QVSWebView> webView_;
    unsigned orientation_ = 0;
    bool dismissing_ = false;
    base::Subscription orientationObserver_;
};
