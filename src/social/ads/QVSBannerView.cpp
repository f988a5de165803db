#include "social/ads/QVSBannerView.h"

#include <kainjow/mustache.hpp>

#include <algorithm>
#include <cmath>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "social/ads/QVSAds.h"
#include "social/ads/QVSMessage.h"

namespace {

// The texts a person reads on a page: the runs between its tags, white space folded.
std::vector<std::string> pageTexts(const std::string& html) {
    std::vector<std::string> out;
    std::string run;
    bool inTag = false, space = false;
    auto endRun = [&] {
        if (!run.empty()) out.push_back(run);
        run.clear();
        space = false;
    };
    for (char c : html) {
        if (c == '<') {
            inTag = true;
            endRun();
        }
        if (inTag) {
            inTag = c != '>';
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            space = !run.empty();
            continue;
        }
        if (space) run += ' ';
        space = false;
        run += c;
    }
    endRun();
    return out;
}

// The deepest nesting of sections: "{{#" and "{{^" open one, "{{/" closes one.
int sectionDepth(const std::string& text) {
    int depth = 0, deepest = 0;
    for (auto at = text.find("{{"); at != std::string::npos; at = text.find("{{", at + 2)) {
        auto tag = text.find_first_not_of(" \t", at + 2);
        if (tag == std::string::npos) break;
        if (text[tag] == '#' || text[tag] == '^')
            deepest = std::max(deepest, ++depth);
        else if (text[tag] == '/')
            depth = std::max(0, depth - 1);
    }
    return deepest;
}

struct PageTooLong {};

std::weak_ptr<QVSBannerView>& shownBanner() {
    static std::weak_ptr<QVSBannerView> banner;
    return banner;
}

}  // namespace

std::shared_ptr<QVSBannerView> QVSBannerView::create() {
    auto banner = std::make_shared<QVSBannerView>();
    banner->setBackgroundColor(gfx::Color(0, 0, 0, 0.5));
    banner->setAutoresizesSubviews(true);
    banner->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    banner->webView_ = QVSWebView::initWithDelegate(std::shared_ptr<QVSWebViewDelegate>(
        banner, static_cast<QVSWebViewDelegate*>(banner.get())));
    banner->addSubview(banner->webView_);
    banner->setAlpha(0);
    return banner;
}

std::optional<std::string> QVSBannerView::renderPage(const std::string& text,
                                                     const std::string& targetUrl) {
    // Bounded before the template engine sees it: deep sections cost it memory out of all
    // proportion to the page.
    if (text.size() > kMaxPageBytes || sectionDepth(text) > kMaxSectionDepth) return std::nullopt;
    // Only "{{ }}" fields, which escape what they insert: a page that asks for raw insertion or
    // changes the delimiters is shown as it stands.
    for (const char* raw : {"{{{", "{{&", "{{="})
        if (text.find(raw) != std::string::npos) return text;
    try {
        kainjow::mustache::mustache page(text);
        if (!page.is_valid()) return text;
        kainjow::mustache::data values;
        values.set("target_url", targetUrl);
        std::string rendered;
        page.render(values, [&rendered](const std::string& piece) {
            if (rendered.size() + piece.size() > kMaxRenderedBytes) throw PageTooLong{};
            rendered += piece;
        });
        return rendered.empty() ? text : rendered;
    } catch (const PageTooLong&) {
        return std::nullopt;
    } catch (const std::exception&) {
        return text;
    }
}

std::shared_ptr<QVSBannerView> QVSBannerView::bannerWithMessage(const QVSMessage& message) {
    BASE_DCHECK_MAIN_THREAD();
    auto banner = create();
    if (auto path = message.contentPath()) {
        if (base::files::fileSize(*path).value_or(0) > kMaxPageBytes) {
            LOG_WARNING("ads: the page of message {} is too large", message.messageId());
            return banner;
        }
        auto text = base::readTextFile(*path);
        if (!text.ok()) {
            LOG_WARNING("ads: the page of message {} cannot be read", message.messageId());
            return banner;
        }
        std::optional<std::string> page = *text;
        if (!message.targetUrl().empty()) page = renderPage(*page, message.targetUrl());
        if (!page) {
            LOG_WARNING("ads: the page of message {} is refused: too large or too deep",
                        message.messageId());
            return banner;
        }
        banner->webView_->load(*page);
    } else if (base::text::startsWith(message.contentUrl(), "https://", true) ||
               base::text::startsWith(message.contentUrl(), "http://", true)) {
        // Only web pages: a server never points the banner at a local file.
        banner->webView_->loadPath(message.contentUrl());
    }
    return banner;
}

void QVSBannerView::sizeToFitOrientation(bool transform) {
    if (transform) webView_->setTransform(gfx::AffineTransform());
    gfx::Rect frame = ui::Device::current().screenBounds();
    setFrame(frame);
    gfx::Point center{frame.origin.x + std::ceil(frame.size.width / 2),
                      frame.origin.y + std::ceil(frame.size.height / 2)};
    gfx::Size size = ui::Device::current().isPad()
                         ? gfx::Size{540, 620}
                         : gfx::Size{std::floor(frame.size.width), std::floor(frame.size.height)};
    // The platform has one interface orientation: portrait.
    orientation_ = 1;
    webView_->setFrame({{0, 0}, size});
    webView_->setCenter(convertPointFromView(center, superview().get()));
    webView_->layoutIfNeeded();
    webView_->layoutSubviews();
}

void QVSBannerView::show() {
    BASE_DCHECK_MAIN_THREAD();
    auto& windows = ui::Application::shared().windows();
    if (!windows.empty()) windows.front()->addSubview(shared_from_this());
    sizeToFitOrientation(true);
    setAlpha(0);
    shownBanner() = std::static_pointer_cast<QVSBannerView>(shared_from_this());
    base::NotificationCenter::defaultCenter().post(kQVSWebViewWillShowNotification);
    ui::View::animate(kFadeDuration,
                      base::bindWeak(this, [](QVSBannerView& me) { me.setAlpha(1); }));
}

void QVSBannerView::dismiss(bool animated) {
    BASE_DCHECK_MAIN_THREAD();
    if (dismissing_) return;
    dismissing_ = true;
    auto self = std::static_pointer_cast<QVSBannerView>(shared_from_this());
    ui::View::animate(
        animated ? kFadeDuration : 0, [self] { self->setAlpha(0); },
        [self](bool) {
            self->removeFromSuperview();
            if (shownBanner().lock() == self) shownBanner().reset();
        });
}

void QVSBannerView::handleURL(const std::string& url) {
    BASE_DCHECK_MAIN_THREAD();
    base::NotificationCenter::defaultCenter().post(
        kQVSBannerViewWillStartLoadRequestURLNotification, nullptr,
        base::Value(base::Dictionary{{"requestURL", url}}));
    QVSAds::ads()->handleTargetURL(url);
    dismiss(true);
}

std::shared_ptr<QVSBannerView> QVSBannerView::visibleBanner() {
    return shownBanner().lock();
}

void QVSBannerView::describeState(std::vector<std::string>& parts) const {
    const auto& loads = webView_->webView()->loads();
    if (loads.empty()) return;
    parts.push_back(!loads.back().html.empty()
                        ? "page=\"" + base::text::join(pageTexts(loads.back().html), " / ") + "\""
                        : "url=\"" + loads.back().url + "\"");
}

std::vector<std::string> QVSBannerView::visibleTexts() const {
    const auto& loads = webView_->webView()->loads();
    if (loads.empty()) return {};
    if (loads.back().html.empty()) return {loads.back().url};
    return pageTexts(loads.back().html);
}
