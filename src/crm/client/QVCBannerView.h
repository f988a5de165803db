#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Subscription.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"

class QVCBannerView;

// What a banner reports. A delegate that does not handle links leaves them to the page.
class QVCBannerViewDelegate {
  public:
    virtual ~QVCBannerViewDelegate() = default;
    virtual bool handlesURLs() const { return false; }
    virtual void bannerViewHandleURL(QVCBannerView&, const std::string& /*url*/) {}
    virtual void bannerViewWillShow(QVCBannerView&) {}
    virtual void bannerViewDidCancel(QVCBannerView&) {}
    virtual void bannerViewDidClose(QVCBannerView&) {}
};

// HTML content over the whole application: a dimmed layer, the page in the middle (540 x 620
// on a tablet), a close button in its corner. "banner:previous" cancels; another followed link
// goes to the delegate and closes the banner. A hidden close button comes back when the page
// fails to load or has not loaded after kLoadTimeout, so the banner can always be left.
class QVCBannerView : public ui::View, public ui::WebViewDelegate {
  public:
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kCloseInset = 13;
    static constexpr double kLoadTimeout = 10;
    static constexpr double kPadWidth = 540;
    static constexpr double kPadHeight = 620;
    static constexpr const char* kPreviousLink = "banner:previous";
    static constexpr const char* kCloseName = "Close";
    static constexpr const char* kLandscapeScript =
        "document.body.setAttribute('orientation', 90);";
    static constexpr const char* kPortraitScript = "document.body.removeAttribute('orientation');";
    static constexpr const char* kDisableSelectionScript =
        "document.body.style.webkitTouchCallout='none'; "
        "document.body.style.KhtmlUserSelect='none'";

    static std::shared_ptr<QVCBannerView> create();
    std::string className() const override { return "QVCBannerView"; }

    std::shared_ptr<QVCBannerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVCBannerViewDelegate>& d) { delegate_ = d; }

    void loadHtml(const std::string& html, const std::string& baseUrl);
    // On the application's first window, fading in.
    void show();
    // Fades out, then the delegate hears of the close.
    void close();
    // The delegate hears of the cancel, then close.
    void cancel();
    void dismiss(bool animated);
    void cancelEnabled(bool enabled);
    void sizeToFitOrientation();
    void layoutSubviews() override;
    // The device turned: the page hears of it and the banner lays out for the interface's new
    // orientation, unless it already is.
    void deviceOrientationDidChange();
    bool shouldRotateToOrientation(unsigned orientation) const;
    void updateWebOrientation();
    // The status bar's orientation at the last sizing (1 portrait, 4 landscape left), 0 before.
    unsigned orientation() const { return orientation_; }

    bool shouldStartLoadWithRequest(ui::WebView&, const std::string& url,
                                    ui::WebViewNavigationType type) override;
    void webViewDidFinishLoad(ui::WebView&) override;
    void didFailLoadWithError(ui::WebView&, const base::Error&) override;

    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<ui::View>& mainView() const { return mainView_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityView() const { return activityView_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
    bool isFullscreenEnabled() const { return fullscreenEnabled_; }
    void setFullscreenEnabled(bool enabled) { fullscreenEnabled_ = enabled; }
    bool isLoaded() const { return loaded_; }

  private:
    QVCBannerView();
    void build();
    void disableSelection();
    void loadDidNotFinish();

    std::shared_ptr<ui::WebView> webView_;
    std::weak_ptr<QVCBannerViewDelegate> delegate_;
    bool fullscreenEnabled_ = false;
    std::shared_ptr<ui::View> mainView_;
    std::shared_ptr<ui::ActivityIndicatorView> activityView_;
    std::shared_ptr<ui::Button> closeButton_;
    bool loaded_ = false;
    bool closing_ = false;
    int loadGeneration_ = 0;
    unsigned orientation_ = 0;
    base::Subscription orientationObserver_;
};
