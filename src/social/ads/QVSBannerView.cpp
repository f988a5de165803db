#include "social/ads/QVSBannerView.h"

#include <kainjow/mustache.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>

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

// A page as the template engine reads it: "{{" opens a tag, "{{{" a raw one closed by "}}}",
// the tag's text trimmed of any white space; every white-space character ("\r\n" as one) and
// every run of other text is one more part of the tree it builds.
struct TemplateShape {
    std::size_t tags = 0;
    std::size_t parts = 0;
    int deepest = 0;
    bool unescaped = false;  // raw insertion or a change of delimiters: never rendered
};

bool isTemplateSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmedTag(std::string_view tag) {
    while (!tag.empty() && isTemplateSpace(tag.front())) tag.remove_prefix(1);
    while (!tag.empty() && isTemplateSpace(tag.back())) tag.remove_suffix(1);
    return tag;
}

// Stops where the engine stops reading: an unclosed tag or a section closed before it opened.
TemplateShape templateShape(std::string_view text) {
    TemplateShape shape;
    int depth = 0;
    bool inRun = false;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 2, "{{") != 0) {
            std::size_t unit = text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
            bool space =
                text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r';
            if (space || !inRun) ++shape.parts;
            inRun = !space;
            at += unit;
            continue;
        }
        inRun = false;
        ++shape.parts;
        ++shape.tags;
        bool raw = at + 2 < text.size() && text[at + 2] == '{';
        std::string_view close = raw ? "}}}" : "}}";
        std::size_t open = at + (raw ? 3 : 2);
        std::size_t end = text.find(close, open);
        if (end == std::string_view::npos) break;
        std::string_view tag = trimmedTag(text.substr(open, end - open));
        char kind = tag.empty() ? ' ' : tag.front();
        if (raw || kind == '&' || kind == '=') {
            shape.unescaped = true;
            break;
        }
        if (kind == '#' || kind == '^') {
            shape.deepest = std::max(shape.deepest, ++depth);
        } else if (kind == '/') {
            if (depth == 0) break;
            --depth;
        }
        at = end + close.size();
    }
    return shape;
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
    if (text.size() > kMaxPageBytes) return std::nullopt;
    // Bounded before the template engine sees it: its tree costs it memory out of all proportion
    // to the page, and deep sections copy their text once a level.
    TemplateShape shape = templateShape(text);
    if (shape.tags == 0) return text;
    // Only "{{ }}" fields, which escape what they insert: a page that asks for raw insertion or
    // changes the delimiters is shown as it stands.
    if (shape.unescaped) return text;
    if (shape.deepest > kMaxSectionDepth || shape.parts > kMaxTemplateParts) return std::nullopt;
    try {
        kainjow::mustache::mustache page(text);
        if (!page.is_valid()) return text;
        // Text is rendered at most once (there are no lists), so the inserted fields are what
        // can grow: the engine buffers a whole line before handing it on.
        std::size_t inserted = 0;
        page.set_custom_escape([&inserted](const std::string& value) {
            std::string escaped = kainjow::mustache::html_escape(value);
            inserted += escaped.size();
            if (inserted > kMaxRenderedBytes) throw PageTooLong{};
            return escaped;
        });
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
        auto text =
            base::readTextFile(*path, base::FileLock::None, base::FileLinks::Follow, kMaxPageBytes);
        if (!text.ok() && text.error().code() == base::kFileTooLargeError) {
            LOG_WARNING("ads: the page of message {} is too large", message.messageId());
            return banner;
        }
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
    // The window turns with the interface here (the screen's sides swap), so the page is never
    // turned against it: its transform stays the identity.
    if (transform) webView_->setTransform(gfx::AffineTransform());
    const auto& app = ui::Application::shared();
    gfx::Rect frame = app.applicationFrame();
    setFrame(frame);
    gfx::Point center{frame.origin.x + std::ceil(frame.size.width / 2),
                      frame.origin.y + std::ceil(frame.size.height / 2)};
    gfx::Size size = ui::Device::current().isPad()
                         ? gfx::Size{540, 620}
                         : gfx::Size{std::floor(frame.size.width), std::floor(frame.size.height)};
    orientation_ = app.statusBarOrientation();
    webView_->setFrame({{0, 0}, size});
    webView_->setCenter(convertPointFromView(center, superview().get()));
    webView_->layoutIfNeeded();
    webView_->layoutSubviews();
}

bool QVSBannerView::shouldRotateToOrientation(unsigned orientation) const {
    return orientation != orientation_ && ui::InterfaceOrientation::isOrientation(orientation);
}

void QVSBannerView::deviceOrientationDidChange() {
    const unsigned orientation = ui::Application::shared().statusBarOrientation();
    if (!shouldRotateToOrientation(orientation)) return;
    webView_->updateWebOrientation(ui::InterfaceOrientation::isLandscape(orientation));
    ui::View::animate(ui::Window::kRotationDuration, base::bindWeak(this, [](QVSBannerView& me) {
                          me.sizeToFitOrientation(true);
                      }));
}

void QVSBannerView::show() {
    BASE_DCHECK_MAIN_THREAD();
    auto& windows = ui::Application::shared().windows();
    if (!windows.empty()) windows.front()->addSubview(shared_from_this());
    sizeToFitOrientation(true);
    setAlpha(0);
    orientationObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::Device::kOrientationDidChangeNotification,
        base::bindWeak(this, [](QVSBannerView& me, const base::Notification&) {
            me.deviceOrientationDidChange();
        }));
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
            self->orientationObserver_ = {};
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
