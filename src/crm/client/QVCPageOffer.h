#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "crm/client/QVCBannerView.h"
#include "crm/client/QVCOffer.h"
#include "crm/client/QVCPageContainer.h"
#include "platform/ui/WebView.h"

// An offer that shows a page container's content: in a plain web view of its own, or (banner
// kinds) as the page of a banner. A followed link in its web view is a click of the offer; a
// link to a local file is ignored.
class QVCPageOffer : public QVCContentOffer, public ui::WebViewDelegate {
  public:
    using PageCompletion = std::function<void(const std::optional<std::string>& folder,
                                              const std::optional<std::string>& content)>;
    using WebViewCompletion = std::function<void(const std::shared_ptr<ui::WebView>&)>;

    void getPageContentWithPage(const std::shared_ptr<QVCContainer>& page,
                                PageCompletion completion);
    void getPageOfferWithPage(const std::shared_ptr<QVCContainer>& page,
                              WebViewCompletion completion);
    void getPageContentWithCompletion(PageCompletion completion);
    void getPageOfferWithCompletion(WebViewCompletion completion);
    std::shared_ptr<QVCContainer> page() const { return container(); }

    bool shouldStartLoadWithRequest(ui::WebView&, const std::string& url,
                                    ui::WebViewNavigationType type) override;

    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> url) { url_ = std::move(url); }

  private:
    std::optional<std::string> url_;
};

// An offer shown as a banner over the application.
class QVCBannerOffer : public QVCPageOffer, public QVCBannerViewDelegate {
  public:
    using BannerCompletion = std::function<void(const std::shared_ptr<QVCBannerView>&)>;

    ~QVCBannerOffer() override;
    // A banner loading the content, not yet shown; none while this offer's banner is up or
    // without content.
    void getBannerOfferWithCompletion(BannerCompletion completion);

    bool handlesURLs() const override { return true; }
    // With a page container that has content, and no banner of this offer up.
    bool canBeShown() const override;
    void bannerViewHandleURL(QVCBannerView& view, const std::string& url) override;
    void bannerViewWillShow(QVCBannerView& view) override;
    void bannerViewDidCancel(QVCBannerView& view) override;
    void bannerViewDidClose(QVCBannerView& view) override;

    const std::shared_ptr<QVCBannerView>& currentBannerView() const { return currentBannerView_; }

  private:
    std::shared_ptr<QVCBannerView> currentBannerView_;
};

class QVCBannerCheckpointOffer : public QVCCheckpointOfferOf<QVCBannerOffer> {};
class QVCBannerPushOffer : public QVCPushOfferOf<QVCBannerOffer> {};

// A banner asking about notifications; what the user did goes to "notifications_state":
// presented 1, cancelled 2, a link followed 3 (4, 5, 6 for a tutorial).
class QVCNotificationsCheckpointOffer : public QVCCheckpointOfferOf<QVCBannerOffer> {
  public:
    static constexpr const char* kStateAttribute = "notifications_state";

    void updateFromDictionary(const base::Value& value) override;
    void markPresented() override;
    void bannerViewHandleURL(QVCBannerView& view, const std::string& url) override;
    void bannerViewDidCancel(QVCBannerView& view) override;

    bool isTutorial() const { return isTutorial_; }

  private:
    void updateState(int state);

    bool isTutorial_ = false;
};
