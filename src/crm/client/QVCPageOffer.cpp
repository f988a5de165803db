/*
 * Loads an offer's page and presents it in a web view or a banner, with the offer itself as the
 * delegate. Content arrives through completions, which get empty results when there is no usable
 * page. Links come back through the delegate calls and go to handleUrl, which records the click
 * and opens them. A banner offer holds the banner on screen in currentBannerView_ from will-show
 * to did-close, and the notifications offer also stores how far the user got.
 */
#include "crm/client/QVCPageOffer.h"

#include "crm/client/QVCBaseManager.h"
#include "platform/base/ThreadCheck.h"

namespace {

// The trailing slash makes the folder the base for relative names: with "/data/p/", "logo.png"
// resolves to "/data/p/logo.png"; without it, to "/data/logo.png".
std::string fileURL(const std::string& folder) {
    return "file://" + folder + "/";
}

bool isFileLink(const std::string& url) {
    return url.size() >= 5 && (url.compare(0, 5, "file:") == 0 || url.compare(0, 5, "FILE:") == 0);
}

}  // namespace

void QVCPageOffer::getPageContentWithPage(const std::shared_ptr<QVCContainer>& page,
                                          PageCompletion completion) {
    // A null page or another kind of container ends here, with neither folder nor content.
    if (!std::dynamic_pointer_cast<QVCPageContainer>(page)) {
        if (completion) completion(std::nullopt, std::nullopt);
        return;
    }
    // The lambda holds the page, so its base directory can still be read when the content arrives.
    getContentWithContainer(page, [page, completion](const std::optional<std::string>& content) {
        if (completion) completion(page->baseDirectory(), content);
    });
}

void QVCPageOffer::getPageOfferWithPage(const std::shared_ptr<QVCContainer>& page,
                                        WebViewCompletion completion) {
    // Captured by the completion, so the offer stays alive until the content has arrived.
    auto self = std::dynamic_pointer_cast<QVCPageOffer>(shared_from_this());
    getPageContentWithPage(page, [self, completion](const std::optional<std::string>& folder,
                                                    const std::optional<std::string>& content) {
        std::shared_ptr<ui::WebView> webView;
        if (folder && content) {
            webView = std::make_shared<ui::WebView>();
            webView->setDelegate(std::static_pointer_cast<ui::WebViewDelegate>(self));
            webView->loadHTMLString(*content, fileURL(*folder));
        }
        if (completion) completion(webView);
    });
}

void QVCPageOffer::getPageContentWithCompletion(PageCompletion completion) {
    getPageContentWithPage(page(), std::move(completion));
}

void QVCPageOffer::getPageOfferWithCompletion(WebViewCompletion completion) {
    getPageOfferWithPage(page(), std::move(completion));
}

bool QVCPageOffer::shouldStartLoadWithRequest(ui::WebView&, const std::string& url,
                                              ui::WebViewNavigationType type) {
    // Loads that are not link clicks, such as the page itself, go ahead. A clicked link is never
    // loaded in this view, so the page stays in place.
    if (type != ui::WebViewNavigationType::LinkClicked) return true;
    // A link into the page's own files has nowhere to lead.
    if (!isFileLink(url)) handleUrl(url);
    return false;
}

QVCBannerOffer::~QVCBannerOffer() {
    // The view can outlive the offer, so it is detached from it here.
    if (currentBannerView_) currentBannerView_->setDelegate(nullptr);
}

void QVCBannerOffer::getBannerOfferWithCompletion(BannerCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    auto self = std::dynamic_pointer_cast<QVCBannerOffer>(shared_from_this());
    getPageContentWithCompletion([self, completion](const std::optional<std::string>& folder,
                                                    const std::optional<std::string>& content) {
        // Checked when the content arrives, not when it is requested, because another banner may
        // have been shown in between.
        if (self->currentBannerView_ || !folder || !content) {
            if (completion) completion(nullptr);
            return;
        }
        auto banner = QVCBannerView::create();
        banner->setDelegate(std::static_pointer_cast<QVCBannerViewDelegate>(self));
        if (auto page = std::dynamic_pointer_cast<QVCPageContainer>(self->page())) {
            // No visual effects here: a blurred page falls back to its background colour.
            if (page->backgroudColor()) {
                banner->setBackgroundColor(gfx::Color::clear());
                banner->webView()->setBackgroundColor(*page->backgroudColor());
                banner->webView()->setOpaque(false);
            }
        }
        if (auto box = std::dynamic_pointer_cast<QVCBannerContainer>(self->page())) {
            // These are optional flags, so an absent one matches neither comparison and leaves the
            // banner's default; only an explicit false or true changes it.
            if (box->nativeClose() == false) banner->cancelEnabled(false);
            if (box->fullscreen() == true) banner->setFullscreenEnabled(true);
        }
        // Loaded after the delegate and appearance are set. The banner becomes current only in
        // bannerViewWillShow, not here.
        banner->loadHtml(*content, fileURL(*folder));
        if (completion) completion(banner);
    });
}

bool QVCBannerOffer::canBeShown() const {
    auto box = std::dynamic_pointer_cast<QVCPageContainer>(page());
    // One banner at a time: while one is showing, the offer reports that it cannot be shown.
    return box && box->hasContent() && !currentBannerView_;
}

void QVCBannerOffer::bannerViewHandleURL(QVCBannerView&, const std::string& url) {
    if (!url.empty()) handleUrl(url);
}

void QVCBannerOffer::bannerViewWillShow(QVCBannerView& view) {
    auto shown = std::static_pointer_cast<QVCBannerView>(view.shared_from_this());
    // The earlier banner must lose its delegate, because bannerViewDidClose does not check which
    // view closed and its late close would clear the new one.
    if (currentBannerView_ && currentBannerView_ != shown) currentBannerView_->setDelegate(nullptr);
    currentBannerView_ = shown;
}

void QVCBannerOffer::bannerViewDidCancel(QVCBannerView&) {}

void QVCBannerOffer::bannerViewDidClose(QVCBannerView&) {
    // Letting go of the banner may drop the last reference to this offer, so one is held until the
    // method returns.
    auto keep = shared_from_this();
    if (currentBannerView_) currentBannerView_->setDelegate(nullptr);
    currentBannerView_.reset();
}

void QVCNotificationsCheckpointOffer::updateFromDictionary(const base::Value& value) {
    QVCCheckpointOfferOf<QVCBannerOffer>::updateFromDictionary(value);
    if (!value.isDictionary()) return;
    const base::Value* tutorial = value.find("is_tutorial");
    isTutorial_ = tutorial && tutorial->boolValue(false);
}

// Stores 1 for shown, 2 for cancelled and 3 for a followed link. A tutorial adds 3, so the same
// steps become 4, 5 and 6 and the two kinds stay distinguishable in one attribute.
void QVCNotificationsCheckpointOffer::updateState(int state) {
    QVCBaseManager::defaultManager()->setLongValue(isTutorial_ ? state + 3 : state,
                                                   kStateAttribute);
}

void QVCNotificationsCheckpointOffer::markPresented() {
    QVCBannerOffer::markPresented();
    updateState(1);
}

void QVCNotificationsCheckpointOffer::bannerViewHandleURL(QVCBannerView& view,
                                                          const std::string& url) {
    QVCBannerOffer::bannerViewHandleURL(view, url);
    updateState(3);
}

void QVCNotificationsCheckpointOffer::bannerViewDidCancel(QVCBannerView& view) {
    QVCBannerOffer::bannerViewDidCancel(view);
    updateState(2);
}
