#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/StoreProductViewController.h"

namespace net {
class HttpTask;
}

// Opens a link after following the tracking redirects of links that match the redirect
// patterns, one request per hop (at most kMaxRedirectHops, each with a time-out); the final link
// opens with the system or, when asked, as the store's product page inside the application.
// While a link is being resolved for the store page, or the page is up, further links are
// dropped. A chain that does not reach a final link opens nothing and clears that state.
// Main thread.
class QVCURLHandler : public ui::StoreProductViewControllerDelegate,
                      public std::enable_shared_from_this<QVCURLHandler> {
  public:
    using Callback = std::function<void(const std::optional<std::string>& url)>;

    static constexpr int kMaxRedirectHops = 10;
    static constexpr double kHopTimeout = 15.0;

    static void resolveRedirectsAndOpenWithUrl(const std::string& url, bool useiTunes);
    // The completion hears the final link once, on a later loop turn; none for no link.
    static std::shared_ptr<QVCURLHandler> resolveRedirectsWithUrl(
        const std::optional<std::string>& url, Callback completion);
    static const std::vector<std::string>& defaultRedirectPatterns();
    static const std::vector<std::string>& adsPatterns();
    static void openAppPageIfPossibleWithURL(const std::optional<std::string>& url);
    static bool appPageIsOpened();
    // A link one of the redirect patterns (the manager's, or the defaults) or the ads patterns
    // matches: it is requested to learn where it leads.
    static bool isTrackingLink(const std::string& url);
    // The store item id of a store product link, none for any other link.
    static std::optional<std::string> storeItemIdentifier(const std::string& url);
    // Forgets the current store handler; for tests.
    static void reset();

    void resolveUrl(const std::optional<std::string>& url);
    // The instance form of openAppPageIfPossibleWithURL: true when the store page was presented.
    bool openAppPageIfPossible(const std::string& url);
    void productViewControllerDidFinish(
        const std::shared_ptr<ui::StoreProductViewController>& controller) override;

    void setCallback(Callback callback) { callback_ = std::move(callback); }
    int hops() const { return hops_; }

  private:
    void fail(const std::string& why);
    void finish(const std::optional<std::string>& url);

    Callback callback_;
    int hops_ = 0;
    std::shared_ptr<net::HttpTask> task_;
};
