/*
 * Builds and drives a web view with a close button and a spinner laid over it. A load clears the
 * loaded flag and starts the spinner; the web view's callbacks stop it, and only a finished load
 * sets the flag. Link taps and the close button go to a delegate held weakly, so either may find
 * it gone.
 */
#include "social/ads/QVSWebView.h"

#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"

std::shared_ptr<QVSWebView> QVSWebView::initWithDelegate(
    const std::shared_ptr<QVSWebViewDelegate>& delegate) {
    // build() runs after make_shared and not in a constructor, because shared_from_this works only
    // once a shared pointer owns the view.
    auto view = std::make_shared<QVSWebView>();
    view->delegate_ = delegate;
    view->build();
    return view;
}

void QVSWebView::build() {
    closeButton_ = ui::Button::create(ui::Button::Type::Custom);
    closeButton_->setImage(gfx::Image::named(kCloseNormalImage), ui::ControlState::Normal);
    closeButton_->setImage(gfx::Image::named(kCloseHighlightedImage),
                           ui::ControlState::Highlighted);
    closeButton_->setAccessibilityLabel("Close");
    closeButton_->addAction(base::bindWeak(this, [](QVSWebView& me) { me.closeTap(); }),
                            ui::ControlEvent::TouchUpInside);

    webView_ = std::make_shared<ui::WebView>();
    webView_->setFrame(frame());
    // The web view holds its delegate weakly: this view lives as long as it does.
    webView_->setDelegate(std::shared_ptr<ui::WebViewDelegate>(
        shared_from_this(), static_cast<WebViewDelegate*>(this)));
    webView_->setScrollEnabled(false);
    addSubview(webView_);

    activityView_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::WhiteLarge);
    activityView_->setHidden(true);
    webView_->addSubview(activityView_);
    webView_->addSubview(closeButton_);
}

void QVSWebView::load(const std::string& html) {
    BASE_DCHECK_MAIN_THREAD();
    isLoaded_ = false;
    activityView_->startAnimating();
    webView_->loadHTMLString(html);
}

void QVSWebView::loadPath(const std::string& url) {
    BASE_DCHECK_MAIN_THREAD();
    isLoaded_ = false;
    activityView_->startAnimating();
    webView_->loadRequest(url);
}

void QVSWebView::closeEnabled(bool enabled) {
    closeButton_->setHidden(!enabled);
}

void QVSWebView::updateWebOrientation(bool landscape) {
    (void)webView_->stringByEvaluatingJavaScriptFromString(
        landscape ? "document.body.setAttribute('orientation', 90);"
                  : "document.body.removeAttribute('orientation');");
}

void QVSWebView::disableSelection() {
    (void)webView_->stringByEvaluatingJavaScriptFromString(
        "document.body.style.webkitTouchCallout='none'; "
        "document.body.style.KhtmlUserSelect='none'");
}

void QVSWebView::closeTap() {
    if (auto delegate = delegate_.lock()) delegate->handleClose();
}

void QVSWebView::layoutSubviews() {
    webView_->setFrame(bounds());
    auto image = gfx::Image::named(kCloseNormalImage);
    gfx::Size size = image ? image->size() : gfx::Size{30, 30};
    // The button sits 13 points from the top and right edges: in a view 320 wide, a 30 point image
    // starts at 320 - 30 - 13 = 277.
    closeButton_->setFrame({{webView_->bounds().size.width - size.width - 13, 13}, size});
    activityView_->setCenter(webView_->bounds().center());
}

bool QVSWebView::shouldStartLoadWithRequest(ui::WebView&, const std::string& url,
                                            ui::WebViewNavigationType type) {
    auto delegate = delegate_.lock();
    // Only a tapped link is taken away from the page, and only when a living delegate wants links.
    // Loads started by load() or loadPath() are not link taps, so they pass.
    if (type != ui::WebViewNavigationType::LinkClicked || !delegate || !delegate->handlesURL())
        return true;
    delegate->handleURL(url);
    return false;
}

void QVSWebView::webViewDidFinishLoad(ui::WebView&) {
    isLoaded_ = true;
    activityView_->stopAnimating();
    // The styles belong to the page's body, so each finished load needs them set again. The call
    // waits for a later turn of the main loop and is dropped if this view has gone.
    base::postToMain(base::bindWeak(this, [](QVSWebView& me) { me.disableSelection(); }));
}

void QVSWebView::didFailLoadWithError(ui::WebView&, const base::Error&) {
    activityView_->stopAnimating();
}
