/*
 * Follows tracking links hop by hop and opens where they end, either with the system or as a store
 * page inside the application. resolveUrl sends one request for each tracked link and calls itself
 * with the Location it gets, until a link matches no pattern and finish posts it to the callback.
 * A single static handler marks the store flow as busy from the start of resolving until the page
 * is closed, so each way out of that flow has to release it. That state has no lock and belongs to
 * the main thread.
 */
#include "crm/client/QVCURLHandler.h"

#include <re2/re2.h>

#include "crm/client/QVCBaseManager.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "qv/QVConfiguration.h"

namespace {

// Holds the one handler of the store flow. While the page is up this is the strong reference that
// keeps its delegate alive.
std::shared_ptr<QVCURLHandler>& currentStoreHandler() {
    static std::shared_ptr<QVCURLHandler> handler;
    return handler;
}

// Server-given patterns run on a linear-time engine; one that does not compile matches nothing.
bool matches(const std::string& pattern, const std::string& url) {
    // The match is partial: a pattern that should cover the whole link must carry its own ^ and $.
    RE2::Options options;
    options.set_log_errors(false);
    RE2 re(pattern, options);
    return re.ok() && RE2::PartialMatch(url, re);
}

std::string quoted(const std::string& text) {
    return RE2::QuoteMeta(text);
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

const std::vector<std::string>& QVCURLHandler::defaultRedirectPatterns() {
    static const std::vector<std::string> patterns{
        R"(^(http|https)://ad[0-9]+\.clicks\.corvana\.test/serve/.*$)",
        R"(^(http|https)://go\.links\.corvana\.test/.*$)",
    };
    return patterns;
}

const std::vector<std::string>& QVCURLHandler::adsPatterns() {
    static const std::vector<std::string> patterns = [] {
        std::vector<std::string> out;
        // QuoteMeta keeps the dots of the domain literal, so that they do not match any character.
        // The optional group accepts both the "ads" and the "ads-qa" host.
        for (const char* domain : {"halvio.test", "corvana.test"})
            out.push_back("^(http|https)://ads(-qa){0,1}\\." + quoted(domain) + "/.*$");
        return out;
    }();
    return patterns;
}

bool QVCURLHandler::isTrackingLink(const std::string& url) {
    const std::vector<std::string>* patterns = &defaultRedirectPatterns();
    auto manager = QVCBaseManager::defaultManager();
    // The manager's patterns replace the defaults rather than add to them, and an empty list keeps
    // the defaults. The ads patterns are tried in either case.
    if (manager && !manager->redirectPatterns().empty()) patterns = &manager->redirectPatterns();
    for (const auto& pattern : *patterns)
        if (matches(pattern, url)) return true;
    for (const auto& pattern : adsPatterns())
        if (matches(pattern, url)) return true;
    return false;
}

bool QVCURLHandler::appPageIsOpened() {
    return static_cast<bool>(currentStoreHandler());
}

void QVCURLHandler::reset() {
    currentStoreHandler().reset();
}

void QVCURLHandler::resolveRedirectsAndOpenWithUrl(const std::string& url, bool useiTunes) {
    BASE_DCHECK_MAIN_THREAD();
    if (currentStoreHandler()) return;  // a store page is being resolved or is up
    // The callback needs the handler, which exists only after the call below. A shared box is
    // filled afterwards, and it holds a weak pointer so that the handler and its callback do not
    // keep each other alive.
    auto resolving = std::make_shared<std::weak_ptr<QVCURLHandler>>();
    auto handler = resolveRedirectsWithUrl(
        url, [useiTunes, resolving](const std::optional<std::string>& final) {
            if (!final) {
                // Nothing to open: the store state this resolution held is freed.
                if (auto self = resolving->lock(); self && currentStoreHandler() == self)
                    currentStoreHandler().reset();
                return;
            }
            if (useiTunes)
                openAppPageIfPossibleWithURL(final);
            else
                (void)ui::Application::shared().openURL(*final);
        });
    *resolving = handler;
    // Set only for the store flow, so links opened with the system do not block later ones.
    if (useiTunes) currentStoreHandler() = handler;
}

std::shared_ptr<QVCURLHandler> QVCURLHandler::resolveRedirectsWithUrl(
    const std::optional<std::string>& url, Callback completion) {
    if (!completion) return nullptr;
    // Without a URL the completion runs inside this call and no handler is returned. An empty URL
    // takes the usual way, and its answer is posted.
    if (!url) {
        completion(std::nullopt);
        return nullptr;
    }
    auto handler = std::make_shared<QVCURLHandler>();
    handler->setCallback(std::move(completion));
    handler->resolveUrl(url);
    return handler;
}

void QVCURLHandler::resolveUrl(const std::optional<std::string>& url) {
    if (!url || url->empty()) return finish(std::nullopt);
    const bool tracked = isTrackingLink(*url);
    // A link that no pattern matches is the final one and is never requested here. If a tracked
    // link answers 302 with an untracked Location, that Location is the result after one hop.
    if (!tracked) return finish(url);
    // Ten tracked links are requested; an eleventh raises the count to 11 and ends the chain.
    if (++hops_ > kMaxRedirectHops) return fail("too many redirects");

    net::HttpRequest request(*url);
    request.setTimeoutInterval(kHopTimeout);
    net::HttpClient::Handlers handlers;
    // Every hop is looked at here: the client never follows one itself.
    handlers.redirect = [](const net::HttpResponse&, const net::HttpRequest&) {
        return std::optional<net::HttpRequest>();
    };
    // The handler lives while its request runs.
    handlers.completion = [self = shared_from_this()](const net::HttpResponse& response,
                                                      const std::optional<base::Error>& error) {
        // Lets go of the finished task before resolveUrl may store the next one.
        self->task_.reset();
        const std::string location = response.valueForHTTPHeaderField("Location");
        // A plain 200 is a failure too: a tracked link is only a step on the way, so an answer
        // without a Location leads nowhere.
        if (error || !isRedirect(response.statusCode) || location.empty()) {
            return self->fail(error ? error->description()
                                    : "no redirect (status " + std::to_string(response.statusCode) +
                                          ")");
        }
        self->resolveUrl(location);
    };
    task_ = net::HttpClient::shared()->send(std::move(request), std::move(handlers));
}

void QVCURLHandler::finish(const std::optional<std::string>& url) {
    if (!callback_) return;
    // Taken out before posting, so a second finish does nothing. Posting also lets the caller
    // receive the handler before the callback runs.
    auto callback = std::move(callback_);
    callback_ = nullptr;
    base::RunLoop::main().post([callback, url] { callback(url); });
}

void QVCURLHandler::fail(const std::string& why) {
    LOG_WARNING("crm: link not resolved after {} request(s): {}", hops_, why);
    // The callback is dropped without being called, so it cannot free the store state; the next
    // line does that, and only if this handler holds it.
    callback_ = nullptr;
    if (currentStoreHandler().get() == this) currentStoreHandler().reset();
}

std::optional<std::string> QVCURLHandler::storeItemIdentifier(const std::string& url) {
    const RE2 store("(?:itms|itms-apps|http|https)://" + quoted(QVConfiguration::storeHost()) +
                    R"((/\w\w)?/app/id(\d{6,})(\?.*)?)");
    // The whole link must match: an optional two-letter country, then "/app/id" with at least six
    // digits and an optional query. "/us/app/id123456?x=1" gives "123456", while "id12345" gives
    // none.
    std::string country, id, query;
    if (!RE2::FullMatch(url, store, &country, &id, &query) || id.empty()) return std::nullopt;
    return id;
}

void QVCURLHandler::openAppPageIfPossibleWithURL(const std::optional<std::string>& url) {
    if (!url) return;
    auto handler = currentStoreHandler();
    if (!handler) {
        handler = std::make_shared<QVCURLHandler>();
        currentStoreHandler() = handler;
    }
    // False means that no page was presented and no delegate call will follow, so the state is
    // released here.
    if (!handler->openAppPageIfPossible(*url)) {
        if (currentStoreHandler() == handler) currentStoreHandler().reset();
    }
}

bool QVCURLHandler::openAppPageIfPossible(const std::string& url) {
    auto& app = ui::Application::shared();
    auto itemId = storeItemIdentifier(url);
    // The delegate's window when it keeps one, else the key window. (The delegate's own
    // "viewController" cannot be asked by name here; ours is its window's root.)
    std::shared_ptr<ui::ViewController> top;
    std::shared_ptr<ui::Window> window = app.delegate() ? app.delegate()->window() : nullptr;
    if (!window) window = app.keyWindow();
    if (window) top = window->rootViewController();
    if (!itemId || !top) {
        (void)app.openURL(url);
        return false;
    }
    // Walks to the topmost presented controller, the one that can present another, and stops if a
    // store page is already in the chain.
    for (auto next = top->presentedViewController(); next; next = next->presentedViewController()) {
        top = next;
        if (std::dynamic_pointer_cast<ui::StoreProductViewController>(top)) return false;
    }
    // The loop does not test the root itself; with nothing presented, top is still the root and is
    // tested here.
    if (std::dynamic_pointer_cast<ui::StoreProductViewController>(top)) return false;
    auto store = std::make_shared<ui::StoreProductViewController>();
    store->setDelegate(weak_from_this());
    store->loadProductWithParameters(*itemId);
    top->presentViewController(store, true);
    return true;
}

void QVCURLHandler::productViewControllerDidFinish(
    const std::shared_ptr<ui::StoreProductViewController>& controller) {
    if (controller) {
        if (auto presenting = controller->presentingViewController())
            presenting->dismissViewControllerAnimated(true);
    }
    // Stays last, because this may release the last owner of the handler.
    if (currentStoreHandler().get() == this) currentStoreHandler().reset();
}
