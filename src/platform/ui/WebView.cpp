#include "platform/ui/WebView.h"

#include "platform/gfx/Context.h"
#include "platform/ui/Label.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

WebView::WebView() : ScrollView(gfx::Rect{0, 0, 320, 480}) {
    setBackgroundColor(gfx::Color::white());
}

bool WebView::start(Load load) {
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, load.url, load.type)) {
        return false;
    }
    loads_.push_back(std::move(load));
    loading_ = true;
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    return true;
}

bool WebView::loadRequest(const std::string& url) {
    return start({url, {}, WebViewNavigationType::Other});
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    start({baseURL.empty() ? std::string("about:blank") : baseURL, html,
           WebViewNavigationType::Other});
}

void WebView::stopLoading() {
    loading_ = false;
}

void WebView::reload() {
    if (loads_.empty()) return;
    Load again = loads_.back();
    again.type = WebViewNavigationType::Reload;
    start(again);
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    scripts_.push_back(script);
    return scriptAnswer_ ? scriptAnswer_(script) : std::string();
}

void WebView::finishLoad() {
    if (!loading_) return;
    loading_ = false;
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void WebView::failLoad(const base::Error& error) {
    if (!loading_) return;
    loading_ = false;
    if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

bool WebView::clickLink(const std::string& url) {
    return start({url, {}, WebViewNavigationType::LinkClicked});
}

void WebView::drawContent(gfx::Context& ctx) const {
    if (loads_.empty()) return;
    ctx.drawText(loads_.back().url, gfx::Rect{8, 8, bounds().width() - 16, 40},
                 gfx::Font::systemFont(11), gfx::Color::gray(), gfx::TextAlignment::Left,
                 gfx::LineBreakMode::TruncateMiddle, 2);
}

void WebView::describeState(std::vector<std::string>& parts) const {
    if (!loads_.empty()) parts.push_back("url=" + quoteForDescription(loads_.back().url));
    if (loading_) parts.push_back("loading");
}

const PropertyTable& WebView::propertyTable() {
    static const PropertyTable table = PropertyTableBuilder<WebView>(ScrollView::propertyTable())
                                           .boolean("scalesPageToFit", &WebView::setScalesPageToFit)
                                           .build();
    return table;
}

}  // namespace ui
