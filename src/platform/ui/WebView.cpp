/*
 * Runs the page loads of a scrolling web view: it asks the delegate, reads the page from a string,
 * a file or the network, has WebPage lay it out, fetches its images and reports the end of the
 * load. start() opens a load and raises generation_; callbacks compare the number they captured
 * with it and drop what belongs to an earlier load. loading_ lets one load report finish or
 * failure at most once. The last entry of loads_ is the current page, which reload() repeats and
 * which decides what files and links the page may use.
 */
#include "platform/ui/WebView.h"

#include <filesystem>

#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/net/HttpClient.h"
#include "platform/net/URLError.h"
#include "platform/ui/Label.h"
#include "platform/ui/PropertyTable.h"
#include "platform/ui/WebPage.h"

namespace ui {

namespace {

constexpr std::uint64_t kMaxImageBytes = 8 * 1024 * 1024;
constexpr double kTimeout = 30;

bool hasScheme(const std::string& url, const char* scheme) {
    // The colon is part of the match, so "https:" is not taken for "http".
    return base::text::startsWith(url, std::string(scheme) + ":", true);
}

bool isWeb(const std::string& url) {
    return hasScheme(url, "http") || hasScheme(url, "https");
}

std::string pathOfFileURL(const std::string& url) {
    // Skips the five characters of "file:", so the caller must have checked the scheme. A rest of
    // "///a/b%20c.html#top" becomes "/a/b c.html".
    std::string rest = url.substr(5);
    if (base::text::startsWith(rest, "//", false)) rest = rest.substr(2);
    // Cut before decoding, so an encoded '#' or '?' stays part of the file name. If decoding
    // fails, the text is used as it stands.
    if (auto cut = rest.find_first_of("?#"); cut != std::string::npos) rest.resize(cut);
    return base::text::percentDecode(rest).value_or(rest);
}

// The folder a file page may read from: its own.
std::optional<std::filesystem::path> folderOf(const std::string& pageURL) {
    if (!hasScheme(pageURL, "file")) return std::nullopt;
    return std::filesystem::path(pathOfFileURL(pageURL)).lexically_normal().parent_path();
}

bool isInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    // Both sides are compared in normalized form, and the folder must come that way, as folderOf()
    // gives it. Within /docs/site, /docs/site/img/a.png gives "img/a.png" and passes; /docs/b.png
    // gives "../b.png" and does not.
    auto rel = file.lexically_normal().lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

base::Error loadError(std::int64_t code, const std::string& url) {
    // The address goes into the error's dictionary, so the delegate can tell which load failed.
    return base::Error(net::kURLErrorDomain, code,
                       base::Value(base::Dictionary{{net::kErrorFailingURLStringKey, url}}));
}

}  // namespace

WebView::WebView() : ScrollView(gfx::Rect{0, 0, 320, 480}) {
    setBackgroundColor(gfx::Color::white());
}

WebView::~WebView() {
    cancelTasks();
}

bool WebView::start(Load load) {
    // Keeps the view alive while the delegate runs, which might drop its last owner. It also means
    // the view must be held by a shared_ptr before a load starts; otherwise this throws.
    auto keep = shared_from_this();
    if (hasScheme(load.url, "javascript")) {
        LOG_INFO("ui: a web view runs no script; '{}' is refused", load.url.substr(0, 40));
        return false;
    }
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, load.url, load.type)) {
        return false;
    }
    // Reached once the delegate has agreed, so a refused load leaves the current one running.
    // Raising the generation makes callbacks and posted reports of the old load stale.
    cancelTasks();
    ++generation_;
    loads_.push_back(std::move(load));
    // Set before the delegate hears of the start, so the view already counts as loading inside
    // that call.
    loading_ = true;
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    return true;
}

bool WebView::loadRequest(const std::string& url) {
    if (!start({url, {}, WebViewNavigationType::Other})) return false;
    begin(url);
    return true;
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    std::string url = baseURL.empty() ? std::string("about:blank") : baseURL;
    if (!start({url, html, WebViewNavigationType::Other})) return;
    show(html, url);
}

void WebView::begin(const std::string& url) {
    // An empty page takes the same way through show() as others, so its finish is reported too.
    if (url == "about:blank") return show({}, url);
    if (hasScheme(url, "file")) {
        const std::string path = pathOfFileURL(url);
        auto text = base::readTextFile(path, base::FileLock::None, base::FileLinks::Follow,
                                       WebPage::kMaxBytes);
        // A file over the limit gets the same error code as an oversized page from the network;
        // other read failures count as an unavailable resource.
        if (!text.ok() && text.error().code() == base::kFileTooLargeError)
            return failSoon(loadError(net::kURLErrorDataLengthExceedsMaximum, url));
        if (!text.ok()) return failSoon(loadError(net::kURLErrorResourceUnavailable, url));
        return show(*text, url);
    }
    if (!isWeb(url)) return failSoon(loadError(net::kURLErrorUnsupportedURL, url));
    net::HttpRequest request(url);
    request.setTimeoutInterval(kTimeout);
    net::HttpClient::Handlers handlers;
    const std::uint64_t generation = generation_;
    handlers.completion =
        base::bindWeak(this, [generation, url](WebView& me, const net::HttpResponse& response,
                                               const std::optional<base::Error>& error) {
            if (me.generation_ != generation) return;
            // The request is over, so its handle is dropped before failLoad() or a new load could
            // cancel it.
            me.pageTask_.reset();
            if (error) return me.failLoad(*error);
            me.show(response.body, url);
        });
    // A page past the size the view lays out is not read to its end.
    handlers.downloadProgress =
        base::bindWeak(this, [generation, url](WebView& me, std::int64_t done, std::int64_t) {
            if (me.generation_ != generation || std::uint64_t(done) <= WebPage::kMaxBytes) return;
            me.cancelTasks();
            me.failLoad(loadError(net::kURLErrorDataLengthExceedsMaximum, url));
        });
    pageTask_ = net::HttpClient::shared()->send(std::move(request), std::move(handlers));
}

void WebView::show(const std::string& html, const std::string& url) {
    page_ = WebPage::parse(html, url);
    laidOutWidth_ = 0;
    // parse() also gives null for markup nested too deeply, which is reported with the same code
    // as a page that is too large. The content size is cleared so that the old page's scroll area
    // does not remain.
    if (!page_) {
        setContentSize({});
        setNeedsDisplay();
        return failSoon(loadError(net::kURLErrorDataLengthExceedsMaximum, url));
    }
    // Laid out before the images are fetched, so the text has its place without waiting for the
    // network.
    relayout();
    fetchImages();
    // Images from files or the package are set at once, so an empty map means nothing is awaited
    // and nobody else would report the finish. Otherwise the last imageArrived() does it.
    if (imageTasks_.empty()) finishSoon();
}

// Images of a web page come over the network; a file page's also from its own folder; a page
// without an address (an HTML string) names them in the package.
void WebView::fetchImages() {
    if (!page_) return;
    const std::string pageURL = loads_.empty() ? std::string() : loads_.back().url;
    const auto folder = folderOf(pageURL);
    const std::uint64_t generation = generation_;
    for (const auto& url : page_->takeImageRequests()) {
        if (isWeb(url)) {
            net::HttpRequest request(url);
            request.setTimeoutInterval(kTimeout);
            net::HttpClient::Handlers handlers;
            handlers.completion = base::bindWeak(
                this, [generation, url](WebView& me, const net::HttpResponse& response,
                                        const std::optional<base::Error>& error) {
                    me.imageArrived(generation, url,
                                    error ? nullptr
                                          : gfx::Image::fromData(base::Data(response.body.begin(),
                                                                            response.body.end())));
                });
            handlers.downloadProgress = base::bindWeak(
                this, [generation, url](WebView& me, std::int64_t done, std::int64_t) {
                    // Giving up on an oversized image counts as its arrival with no picture, so it
                    // does not hold up the end of the load.
                    if (std::uint64_t(done) > kMaxImageBytes)
                        me.imageArrived(generation, url, nullptr);
                });
            // An entry here means the image is still awaited; imageArrived() takes it out.
            imageTasks_[url] =
                net::HttpClient::shared()->send(std::move(request), std::move(handlers));
        } else if (hasScheme(url, "file")) {
            const std::filesystem::path path = pathOfFileURL(url);
            // A file image is read for a page that came from a file itself, and from that page's
            // folder or below.
            if (folder && isInside(path, *folder))
                page_->setImage(url, gfx::Image::fromFile(path.string()));
        } else if (url.find(':') == std::string::npos && url.find("..") == std::string::npos &&
                   !folder && !isWeb(pageURL)) {
            page_->setImage(url, gfx::Image::named(url));
        }
    }
    // Images set directly above change the sizes, so the page is laid out again.
    relayout();
}

void WebView::imageArrived(std::uint64_t generation, const std::string& url,
                           std::shared_ptr<gfx::Image> image) {
    auto task = imageTasks_.find(url);
    // The task must still be listed: after an image is given up for its size, later progress or
    // completion calls for it find no entry and end here.
    if (generation != generation_ || !page_ || task == imageTasks_.end()) return;
    task->second->cancel();  // an image cut off for its size is not read on
    imageTasks_.erase(task);
    page_->setImage(url, std::move(image));  // none: a missing image takes no room
    relayout();
    if (imageTasks_.empty() && loading_) finishSoon();
}

void WebView::finishSoon() {
    // Posted and not called directly, so the delegate hears of the end after the loading call has
    // returned. A load started or stopped in between changes the generation and the report is
    // dropped.
    base::postToMain(base::bindWeak(this, [generation = generation_](WebView& me) {
        if (me.generation_ == generation) me.finishLoad();
    }));
}

void WebView::failSoon(base::Error error) {
    base::postToMain(base::bindWeak(this, [generation = generation_, error](WebView& me) {
        if (me.generation_ == generation) me.failLoad(error);
    }));
}

void WebView::cancelTasks() {
    if (pageTask_) pageTask_->cancel();
    pageTask_.reset();
    for (auto& [url, task] : imageTasks_) task->cancel();
    imageTasks_.clear();
}

void WebView::relayout() {
    if (!page_) return;
    // Remembered so that boundsDidChange() can tell a new width from a mere change of height or
    // position, which needs no new layout.
    laidOutWidth_ = bounds().width();
    double height = page_->layout(laidOutWidth_);
    setContentSize({laidOutWidth_, height});
    setNeedsDisplay();
}

void WebView::boundsDidChange() {
    ScrollView::boundsDidChange();
    if (page_ && bounds().width() != laidOutWidth_) relayout();
}

void WebView::stopLoading() {
    cancelTasks();
    // Also drops a finish or failure already posted, so the delegate gets no report for a stopped
    // load. The page on show stays.
    ++generation_;
    loading_ = false;
}

void WebView::reload() {
    if (loads_.empty()) return;
    // A copy, because start() adds to loads_ and may move its entries. The reload becomes a new
    // entry of its own.
    Load again = loads_.back();
    again.type = WebViewNavigationType::Reload;
    if (!start(again)) return;
    // A page given as a string is shown again from the kept text; one loaded by address is read
    // afresh.
    if (again.html.empty())
        begin(again.url);
    else
        show(again.html, again.url);
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    // No script is run: the text is recorded, and the answer comes from scriptAnswer_ or is empty.
    scripts_.push_back(script);
    return scriptAnswer_ ? scriptAnswer_(script) : std::string();
}

void WebView::finishLoad() {
    if (!loading_) return;
    // Cleared before the delegate is told, so a load started from within that call keeps its own
    // loading state.
    loading_ = false;
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void WebView::failLoad(const base::Error& error) {
    if (!loading_) return;
    loading_ = false;
    // A failed page awaits nothing more, so its remaining requests end with it.
    cancelTasks();
    if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

// A page on the network never opens a file.
bool WebView::mayFollow(const std::string& url) const {
    const std::string from = loads_.empty() ? std::string() : loads_.back().url;
    return !(hasScheme(url, "file") && isWeb(from));
}

bool WebView::clickLink(const std::string& url) {
    if (!mayFollow(url)) {
        LOG_INFO("ui: a web page may not open a file");
        return false;
    }
    // Goes through start() with its own navigation type, so the delegate can tell a followed link
    // from a load by the application and refuse it.
    if (!start({url, {}, WebViewNavigationType::LinkClicked})) return false;
    begin(url);
    return true;
}

bool WebView::handleTap(gfx::Point p) {
    if (!page_) return false;
    // The point is passed on unshifted, so it must be in page coordinates.
    auto url = page_->linkAt(p);
    if (!url) return false;
    (void)clickLink(*url);  // refused or not, the tap was the page's
    return true;
}

std::vector<std::string> WebView::pageTexts() const {
    return page_ ? page_->texts() : std::vector<std::string>{};
}

std::vector<WebLink> WebView::links() const {
    return page_ ? page_->links() : std::vector<WebLink>{};
}

std::optional<gfx::Rect> WebView::linkFrame(const std::string& text) const {
    for (const auto& link : links()) {
        // The text must match in full, with its spaces collapsed as WebPage reports it; the first
        // of several equal links wins.
        if (link.text == text) return link.frame;
    }
    return std::nullopt;
}

void WebView::drawContent(gfx::Context& ctx) const {
    // The bounds serve as the part of the page to draw, so their origin has to be the scrolled
    // position in page coordinates.
    if (page_) page_->draw(ctx, bounds());
}

void WebView::describeState(std::vector<std::string>& parts) const {
    if (!loads_.empty()) parts.push_back("url=" + quoteForDescription(loads_.back().url));
    if (loading_) parts.push_back("loading");
    const auto texts = pageTexts();
    if (!texts.empty())
        parts.push_back("page=" + quoteForDescription(base::text::join(texts, " / ")));
    for (const auto& link : links()) parts.push_back("link=" + quoteForDescription(link.text));
}

std::vector<std::string> WebView::visibleTexts() const {
    auto out = pageTexts();
    // Link texts are added although the page's lines contain them, so a link inside a sentence can
    // also be found by its own words.
    for (const auto& link : links()) out.push_back(link.text);
    return out;
}

const PropertyTable& WebView::propertyTable() {
    static const PropertyTable table = PropertyTableBuilder<WebView>(ScrollView::propertyTable())
                                           .boolean("scalesPageToFit", &WebView::setScalesPageToFit)
                                           .build();
    return table;
}

}  // namespace ui
