#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/ui/ScrollView.h"

namespace gfx {
class Image;
}

namespace net {
class HttpTask;
}

namespace ui {

class WebPage;
class WebView;
struct WebLink;

enum class WebViewNavigationType {
    LinkClicked,
    FormSubmitted,
    BackForward,
    Reload,
    FormResubmitted,
    Other
};

class WebViewDelegate {
  public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoadWithRequest(WebView&, const std::string& /*url*/,
                                            WebViewNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void didFailLoadWithError(WebView&, const base::Error&) {}
};

// A web page: http(s) pages come through net::HttpClient, "about:blank" and files are read
// directly, HTML strings are shown as given; the page is laid out and drawn with its CSS. No
// script runs. The delegate hears each load start and end (finished or failed) on a later turn
// of the run loop, once the page and its images are in, and is asked before a link is followed;
// a "javascript:" address is refused without asking. A page that is too large or too deeply
// nested fails with kURLErrorDataLengthExceedsMaximum.
class WebView : public ScrollView {
  public:
    struct Load {
        std::string url;
        std::string html;  // for loadHTMLString
        WebViewNavigationType type = WebViewNavigationType::Other;
    };

    WebView();
    ~WebView() override;
    std::string className() const override { return "WebView"; }

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<WebViewDelegate>& d) { delegate_ = d; }

    // Asks the delegate, then starts loading (didStartLoad); false when refused.
    bool loadRequest(const std::string& url);
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    void stopLoading();
    void reload();
    bool isLoading() const { return loading_; }
    const std::vector<Load>& loads() const { return loads_; }
    std::string currentURL() const { return loads_.empty() ? std::string() : loads_.back().url; }
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool s) { scalesPageToFit_ = s; }

    // The page shown (none before a load or after a failed one), its text and links.
    const WebPage* page() const { return page_.get(); }
    std::vector<std::string> pageTexts() const;
    std::vector<WebLink> links() const;
    // The frame of the first link that reads `text`, in the view's coordinates.
    std::optional<gfx::Rect> linkFrame(const std::string& text) const;

    // Scripts are never run: they are recorded, and answers come from `setScriptAnswer`.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    void setScriptAnswer(std::function<std::string(const std::string&)> answer) {
        scriptAnswer_ = std::move(answer);
    }
    const std::vector<std::string>& scripts() const { return scripts_; }

    // The load ends now (tests; a real load calls these itself), or the person taps a link.
    void finishLoad();
    void failLoad(const base::Error& error);
    bool clickLink(const std::string& url);

    bool handleTap(gfx::Point p) override;
    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    std::vector<std::string> visibleTexts() const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  protected:
    void boundsDidChange() override;

  private:
    bool start(Load load);
    void begin(const std::string& url);
    void show(const std::string& html, const std::string& url);
    void fetchImages();
    void imageArrived(std::uint64_t generation, const std::string& url,
                      std::shared_ptr<gfx::Image> image);
    void finishSoon();
    void failSoon(base::Error error);
    void cancelTasks();
    void relayout();
    bool mayFollow(const std::string& url) const;

    std::weak_ptr<WebViewDelegate> delegate_;
    std::unique_ptr<WebPage> page_;
    std::shared_ptr<net::HttpTask> pageTask_;
    std::map<std::string, std::shared_ptr<net::HttpTask>> imageTasks_;  // by image URL
    std::uint64_t generation_ = 0;  // the load a late answer belongs to
    double laidOutWidth_ = 0;
    std::vector<Load> loads_;
    std::vector<std::string> scripts_;
    std::function<std::string(const std::string&)> scriptAnswer_;
    bool loading_ = false;
    bool scalesPageToFit_ = false;
};

}  // namespace ui
