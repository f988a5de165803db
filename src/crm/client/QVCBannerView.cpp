/*
 * Shows an HTML page as an overlay on the application's first window, with a spinner while it
 * loads and a button to leave it. create() builds the view tree, loadHtml() fills the page and
 * starts a timeout, and show() attaches, sizes and fades in the banner. The close button and
 * followed links lead through cancel() or straight to close(), which fades the banner out and
 * tells the delegate. The load callbacks and the timeout share loaded_ and loadGeneration_, while
 * closing_ keeps the closing steps from running twice.
 */
#include "crm/client/QVCBannerView.h"

#include <cmath>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/TransitionQueue.h"
#include "platform/ui/Window.h"

// Building is a separate step because build() calls shared_from_this(), which needs a shared_ptr
// that already owns the view; inside the constructor there is none yet.
std::shared_ptr<QVCBannerView> QVCBannerView::create() {
    std::shared_ptr<QVCBannerView> view(new QVCBannerView());
    view->build();
    return view;
}

QVCBannerView::QVCBannerView() = default;

void QVCBannerView::build() {
    setBackgroundColor(gfx::Color::black().withAlpha(0.5));
    mainView_ = std::make_shared<ui::View>();
    closeButton_ = ui::Button::create(ui::Button::Type::Custom);
    closeButton_->setImage(gfx::Image::named("qvs_close_normal.png"));
    closeButton_->setImage(gfx::Image::named("qvs_close_highlighted.png"),
                           ui::ControlState::Highlighted);
    // The button shows only a picture: its name is what a reader or the terminal finds it by.
    closeButton_->setAccessibilityLabel(kCloseName);
    // The view owns this button, so a strong capture here would form a cycle and keep the banner
    // alive.
    closeButton_->addAction(base::bindWeak(this, [](QVCBannerView& self) { self.cancel(); }),
                            ui::ControlEvent::TouchUpInside);
    webView_ = std::make_shared<ui::WebView>();
    webView_->setDelegate(std::static_pointer_cast<ui::WebViewDelegate>(
        std::static_pointer_cast<QVCBannerView>(shared_from_this())));
    mainView_->addSubview(webView_);
    activityView_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::White);
    activityView_->setColor(gfx::Color::lightGray());
    activityView_->setHidesWhenStopped(true);
    activityView_->setTransform(gfx::AffineTransform::makeScale(2, 2));
    webView_->addSubview(activityView_);
    // The button is a child of the web view, added after the spinner, so it lies above it and its
    // frame is in the page's coordinates.
    webView_->addSubview(closeButton_);
    webView_->setScrollEnabled(false);
    addSubview(mainView_);
    setAlpha(0);
}

void QVCBannerView::loadHtml(const std::string& html, const std::string& baseUrl) {
    BASE_DCHECK_MAIN_THREAD();
    loaded_ = false;
    activityView_->startAnimating();
    webView_->loadHTMLString(html, baseUrl);
    // Each load takes a new number and its timer remembers it. After a second load the count is 2,
    // so the first timer, holding 1, does nothing when it fires.
    const int generation = ++loadGeneration_;
    base::RunLoop::main().postDelayed(kLoadTimeout,
                                      base::bindWeak(this, [generation](QVCBannerView& self) {
                                          if (generation == self.loadGeneration_ && !self.loaded_)
                                              self.loadDidNotFinish();
                                      }));
}

void QVCBannerView::show() {
    BASE_DCHECK_MAIN_THREAD();
    // A screen asked for before the banner comes first: while a transition runs (a present that
    // waits for a pop, say), the banner waits with it, held, and then comes over that screen.
    if (ui::TransitionQueue::isBusy()) {
        ui::TransitionQueue::enqueue(
            [self = std::static_pointer_cast<QVCBannerView>(shared_from_this())] { self->show(); });
        return;
    }
    // Told before the banner joins the window, and once for a queued banner, since the deferred
    // call returned above.
    if (auto d = delegate()) d->bannerViewWillShow(*this);
    const auto& windows = ui::Application::shared().windows();
    if (!windows.empty()) windows.front()->addSubview(shared_from_this());
    // Sizing also records orientation_, which the observer added below compares against.
    sizeToFitOrientation();
    setAlpha(0);
    orientationObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::Device::kOrientationDidChangeNotification,
        base::bindWeak(this, [](QVCBannerView& self, const base::Notification&) {
            self.deviceOrientationDidChange();
        }));
    ui::View::animate(kAnimationDuration,
                      base::bindWeak(this, [](QVCBannerView& self) { self.setAlpha(1); }));
}

// Neither sets closing_ nor tells the delegate; close() adds both. The strong pointer keeps the
// view alive until the fade's completion, as leaving the superview may drop its last other owner.
void QVCBannerView::dismiss(bool animated) {
    auto keep = std::static_pointer_cast<QVCBannerView>(shared_from_this());
    ui::View::animate(
        animated ? kAnimationDuration : 0, [keep] { keep->setAlpha(0); },
        [keep](bool) {
            keep->removeFromSuperview();
            keep->orientationObserver_ = {};
        });
}

// Nothing sets closing_ back, so a banner closes once. The delegate call stands outside the fade's
// completion block and does not wait for it.
void QVCBannerView::close() {
    BASE_DCHECK_MAIN_THREAD();
    if (closing_) return;
    closing_ = true;
    dismiss(true);
    if (auto d = delegate()) d->bannerViewDidClose(*this);
}

// The delegate hears of the cancel and then of the close. If it calls close() itself from the
// first callback, the second close() returns at once.
void QVCBannerView::cancel() {
    if (closing_) return;
    if (auto d = delegate()) d->bannerViewDidCancel(*this);
    close();
}

void QVCBannerView::cancelEnabled(bool enabled) {
    closeButton_->setHidden(!enabled);
}

void QVCBannerView::sizeToFitOrientation() {
    // The window turns with the interface here (the screen's sides swap, as from system 8.0 on),
    // so the content area is never turned: no transform.
    const auto& device = ui::Device::current();
    const auto& app = ui::Application::shared();
    const gfx::Rect frame = fullscreenEnabled_ ? device.screenBounds() : app.applicationFrame();
    orientation_ = app.statusBarOrientation();
    setFrame(frame);
    // On a tablet with a 768 x 1024 frame the centre is (384, 512), so the 540 x 620 page starts
    // at (114, 202).
    const gfx::Point center{frame.origin.x + std::ceil(frame.size.width / 2),
                            frame.origin.y + std::ceil(frame.size.height / 2)};
    const double width = device.isPad() ? kPadWidth : std::floor(frame.size.width);
    const double height = device.isPad() ? kPadHeight : std::floor(frame.size.height);
    mainView_->setFrame(gfx::Rect(0, 0, width, height));
    // The content area is centred in the banner's own coordinates.
    mainView_->setCenter({center.x - frame.origin.x, center.y - frame.origin.y});
    // Called directly so that the page, button and spinner follow the new size within the caller's
    // animation.
    layoutSubviews();
}

void QVCBannerView::layoutSubviews() {
    ui::View::layoutSubviews();
    // A layout pass can come before build() has made the subviews.
    if (!mainView_) return;
    webView_->setFrame(mainView_->bounds());
    const auto image = closeButton_->imageForState(ui::ControlState::Normal);
    const double w = image ? image->size().width : 30;
    const double h = image ? image->size().height : 30;
    // With a 540 wide page and a 30 wide image, x is 540 - 30 - 13 = 497.
    closeButton_->setFrame(
        gfx::Rect(webView_->bounds().size.width - w - kCloseInset, kCloseInset, w, h));
    const auto bounds = webView_->bounds();
    activityView_->setCenter({bounds.size.width / 2, bounds.size.height / 2});
}

bool QVCBannerView::shouldRotateToOrientation(unsigned orientation) const {
    return orientation != orientation_ && ui::InterfaceOrientation::isOrientation(orientation);
}

void QVCBannerView::deviceOrientationDidChange() {
    // The status bar's orientation decides, so a device turn that the interface did not follow
    // changes nothing.
    if (!shouldRotateToOrientation(ui::Application::shared().statusBarOrientation())) return;
    updateWebOrientation();
    ui::View::animate(ui::Window::kRotationDuration, base::bindWeak(this, [](QVCBannerView& self) {
                          self.sizeToFitOrientation();
                      }));
}

void QVCBannerView::updateWebOrientation() {
    const unsigned orientation = ui::Application::shared().statusBarOrientation();
    (void)webView_->stringByEvaluatingJavaScriptFromString(
        ui::InterfaceOrientation::isLandscape(orientation) ? kLandscapeScript : kPortraitScript);
}

bool QVCBannerView::shouldStartLoadWithRequest(ui::WebView&, const std::string& url,
                                               ui::WebViewNavigationType type) {
    // Loads that are not followed links, such as the page given to loadHtml(), go ahead untouched.
    if (type != ui::WebViewNavigationType::LinkClicked) return true;
    if (url == kPreviousLink) {
        cancel();
        return true;
    }
    auto d = delegate();
    if (!d || !d->handlesURLs()) return true;
    // The delegate may let go of the banner while it handles the link, and close() still needs it
    // afterwards.
    auto keep = shared_from_this();
    d->bannerViewHandleURL(*this, url);
    close();
    return false;
}

void QVCBannerView::webViewDidFinishLoad(ui::WebView&) {
    // Set first of all, as this is what makes a pending timeout do nothing.
    loaded_ = true;
    activityView_->stopAnimating();
    base::RunLoop::main().post(
        base::bindWeak(this, [](QVCBannerView& self) { self.disableSelection(); }));
}

void QVCBannerView::didFailLoadWithError(ui::WebView&, const base::Error&) {
    // loaded_ stays false, so the timeout may run the same two steps again, with no further
    // effect.
    loadDidNotFinish();
}

void QVCBannerView::loadDidNotFinish() {
    activityView_->stopAnimating();
    // Whatever the page says, the banner can be left.
    closeButton_->setHidden(false);
}

void QVCBannerView::disableSelection() {
    (void)webView_->stringByEvaluatingJavaScriptFromString(kDisableSelectionScript);
}
