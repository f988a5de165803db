#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class WebView;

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

// A stand-in for a web page view: it shows no page, but records what it was asked to load and
// lets tests drive the load and its delegate.
class WebView : public ScrollView {
  public:
    struct Load {
        std::string url;
        std::string html;  // for loadHTMLString
        WebViewNavigationType type = WebViewNavigationType::Other;
    };

    WebView();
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

    // Scripts asked for are recorded; answers come from `setScriptAnswer`.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    void setScriptAnswer(std::function<std::string(const std::string&)> answer) {
        scriptAnswer_ = std::move(answer);
    }
    const std::vector<std::string>& scripts() const { return scripts_; }

    // Test controls: the page finishes or fails, or the person taps a link in it.
    void finishLoad();
    void failLoad(const base::Error& error);
    bool clickLink(const std::string& url);

    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  private:
    bool start(Load load);
    std::weak_ptr<WebViewDelegate> delegate_;
    std::vector<Load> loads_;
    std::vector<std::string> scripts_;
    std::function<std::string(const std::string&)> scriptAnswer_;
    bool loading_ = false;
    bool scalesPageToFit_ = false;
};

}  // namespace ui
