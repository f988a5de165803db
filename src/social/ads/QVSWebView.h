#pragma once

#include <memory>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"

// Told by a QVSWebView of a tapped link or of its close button. Both are optional: a delegate
// that takes links answers `handlesURL`.
class QVSWebViewDelegate {
  public:
    virtual ~QVSWebViewDelegate() = default;
    virtual bool handlesURL() const { return false; }
    virtual void handleURL(const std::string& /*url*/) {}
    virtual void handleClose() {}
};

// A page with a close button (13 points from the top right corner) and an activity indicator.
// The page cannot be zoomed or scrolled; a tapped link goes to the delegate instead of loading.
class QVSWebView : public ui::View, public ui::WebViewDelegate {
  public:
    static constexpr const char* kCloseNormalImage = "qvs_close_normal.png";
    static constexpr const char* kCloseHighlightedImage = "qvs_close_highlighted.png";

    static std::shared_ptr<QVSWebView> initWithDelegate(
        const std::shared_ptr<QVSWebViewDelegate>& delegate);
    std::string className() const override { return "QVSWebView"; }

    // HTML text without a base URL, or the page at a URL; the indicator runs until it ends.
    void load(const std::string& html);
    void loadPath(const std::string& url);
    void closeEnabled(bool enabled);
    void updateWebOrientation(bool landscape);
    void disableSelection();

    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityView() const { return activityView_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
    bool isLoaded() const { return isLoaded_; }
    void closeTap();

    void layoutSubviews() override;

    bool shouldStartLoadWithRequest(ui::WebView& view, const std::string& url,
                                    ui::WebViewNavigationType type) override;
    void webViewDidFinishLoad(ui::WebView& view) override;
    void didFailLoadWithError(ui::WebView& view, const base::Error& error) override;

  private:
    void build();

    std::weak_ptr<QVSWebViewDelegate> delegate_;
    std::shared_ptr<ui::WebView> webView_;
    std::shared_ptr<ui::ActivityIndicatorView> activityView_;
    std::shared_ptr<ui::Button> closeButton_;
    bool isLoaded_ = false;
};
