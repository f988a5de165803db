/*
 * Builds requests for the social servers and sends them under one set of cookie, redirect and size
 * rules. A path is matched against each server's patterns in turn, the first match gives the base
 * URL, and a path that matches nothing goes to the default server. The request made from that is
 * sent separately, and sending checks the URL again by its origin, so a request built elsewhere
 * falls under the same rules. The HTTP client beneath is made at the first send and shares this
 * object's cookie jar.
 */
#include "social/core/QVSHTTPClient.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <regex>

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Once.h"
#include "platform/base/Text.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/URLError.h"
#include "social/core/QVSocialConfiguration.h"

namespace {

// The index is the QVSPathType value, so entries must stay in the enum's order: entry 13 is
// QVSPathUserFollow. Parts with a colon are placeholders, which nothing in this class fills in.
constexpr std::array<const char*, 43> kPathTable{
    "device/register",
    "user/register",
    "user/login",
    "user/login_facebook",
    "user/password",
    "user/password/reset",
    "user/email",
    "user/picture",
    "user/:userId/info",
    "user/info",
    "user/info",
    "user/:userId/followers",
    "user/:userId/following",
    "user/:userId/follow",
    "user/:userId/unfollow",
    "user/facebook_friends",
    "user/search",
    "complaint",
    "user/:userId/objects",
    "user/objects",
    "user/notifications",
    "user/feed",
    "feed/top_day",
    "feed/top_week",
    "feed/top_month",
    "feed/nearby",
    "feed/new_people",
    "feed/random",
    "object/:photoId",
    "object/add",
    "object/upload",
    "object/:photoId/delete",
    "object/:photoId/likers",
    "object/:photoId/like",
    "object/:photoId/unlike",
    "object/:photoId/comments",
    "object/:photoId/comment",
    "object/:photoId/comment/:commentId/delete",
    "marketplace",
    "screen/:screenId",
    "marketplace/:marketplaceId/screens",
    "message/:messageId",
    "message",
};

// "https://host:port" of a URL; empty when it has no scheme.
std::string_view origin(std::string_view url) {
    auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    auto slash = url.find('/', scheme + 3);
    return slash == std::string_view::npos ? url : url.substr(0, slash);
}

std::string queryText(const base::Value& v) {
    if (const auto* s = v.getString()) return *s;
    if (v.isBool()) return v.boolValue() ? "1" : "0";
    if (auto i = v.getInteger()) return std::to_string(*i);
    return base::text::format("%@", v);
}

// Form encoding of nested parameters: lists as "key[]", dictionaries as "key[sub]".
void addQueryPairs(const std::string& key, const base::Value& value,
                   std::vector<std::pair<std::string, std::string>>& out) {
    // Recursion carries the key built so far: {a: [1, 2], b: {c: true}} gives a[]=1, a[]=2 and
    // b[c]=1. The outermost call has an empty key, so first-level names stand without brackets.
    // Nulls and empty lists add no pair.
    if (const auto* dict = value.getDictionary()) {
        for (const auto& [sub, v] : *dict)
            addQueryPairs(key.empty() ? sub : key + "[" + sub + "]", v, out);
    } else if (const auto* list = value.getArray()) {
        for (const auto& v : *list) addQueryPairs(key + "[]", v, out);
    } else if (!value.isNull()) {
        out.emplace_back(key, queryText(value));
    }
}

bool takesQuery(std::string_view method) {
    // The comparison is exact, so a method in lower case counts as one with a body.
    return method == "GET" || method == "HEAD" || method == "DELETE";
}

// A reply over the cap cannot be used, like one that is not JSON: a bad server response, which
// the user hears about as a network failure.
net::HttpClient::Completion refusingOversizedReplies(net::HttpClient::Completion completion) {
    return [completion = std::move(completion)](const net::HttpResponse& response,
                                                const std::optional<base::Error>& error) {
        // Only this one pair of domain and code is replaced; successes and other errors reach the
        // completion unchanged.
        if (error && error->domain() == net::kURLErrorDomain &&
            error->code() == net::kURLErrorDataLengthExceedsMaximum) {
            completion(response,
                       net::urlError(net::kURLErrorBadServerResponse,
                                     "The reply is larger than the client takes.", response.url));
            return;
        }
        completion(response, error);
    };
}

}  // namespace

// Compiled when first matched: a launch makes the client but seldom asks it for a server.
struct QVSHTTPClient::Pattern {
    explicit Pattern(std::string t) : text(std::move(t)) {}

    bool matches(const std::string& path) const {
        // The attempt is made once even when it fails; the regex then stays empty and later calls
        // return false without logging again. Patterns are held as const, hence the mutable
        // members.
        compiled([this] {
            try {
                regex.emplace(text, std::regex::ECMAScript);
            } catch (const std::regex_error&) {
                LOG_WARNING("social: server pattern does not compile: {}", text);
            }
        });
        // A search, not a full match: a pattern without "^" may match anywhere in the path.
        return regex && std::regex_search(path, *regex);
    }

    std::string text;
    mutable base::Once compiled;
    mutable std::optional<std::regex> regex;  // none: did not compile, matches nothing
};

std::string QVSServerURLFromName(std::string_view name) {
    if (!base::text::startsWith(name, "https://", true) &&
        !base::text::startsWith(name, "http://", true))
        return {};
    std::string_view host = origin(name);
    if (host.size() <= name.find("://") + 3) return {};
    std::string url(name);
    if (url.size() > host.size() && url.back() != '/') url += '/';
    return url;
}

QVSHTTPClient::QVSHTTPClient()
    : QVSHTTPClient(QVSocialConfiguration::serverName(QVSocialConfiguration::ssoHost()),
                    defaultLocations()) {}

QVSHTTPClient::QVSHTTPClient(std::string_view defaultServerName,
                             const std::vector<QVSHTTPClientServerLocation>& locations)
    : defaultServerURL_(QVSServerURLFromName(defaultServerName)),
      cookies_(std::make_shared<net::CookieStorage>()) {
    for (const auto& location : locations) {
        std::string url = QVSServerURLFromName(location.serverName);
        // A location with an unusable server name or no patterns is left out, so its paths fall to
        // the default server.
        if (url.empty() || location.uriPatterns.empty()) continue;
        std::vector<std::shared_ptr<const Pattern>> patterns;
        for (const auto& text : location.uriPatterns)
            patterns.push_back(std::make_shared<Pattern>(text));
        auto same = std::find_if(uriPatternsByServerURL_.begin(), uriPatternsByServerURL_.end(),
                                 [&](const auto& entry) { return entry.first == url; });
        // A server listed twice keeps its first place in the matching order but takes the later
        // patterns.
        if (same != uriPatternsByServerURL_.end())
            same->second = std::move(patterns);
        else
            uriPatternsByServerURL_.emplace_back(std::move(url), std::move(patterns));
    }
    // Each client gets its own copy of the templates, so setPathPatternWithType changes this
    // client only.
    for (unsigned type = 0; type < kPathTable.size(); ++type)
        pathPatterns_[type] = kPathTable[type];
}

QVSHTTPClient::~QVSHTTPClient() = default;

// Paths that match neither list go to the SSO server. "user/7/objects" and "user/objects" both
// match the social list through the optional middle group, while "user/notifications" matches
// nothing and stays with SSO.
std::vector<QVSHTTPClientServerLocation> QVSHTTPClient::defaultLocations() {
    return {
        QVSHTTPClientServerLocation::locationWithServerName(
            QVSocialConfiguration::serverName(QVSocialConfiguration::socialHost()),
            {"^object/.*$", "^feed.*$", "^user/feed.*$", "^user/(.*/)?objects.*$", "complaint"}),
        QVSHTTPClientServerLocation::locationWithServerName(
            QVSocialConfiguration::serverName(QVSocialConfiguration::adsHost()),
            {"(^marketplace.*$|^message.*$|^screen/.*)"}),
    };
}

std::string QVSHTTPClient::baseURLForPath(std::string_view path) const {
    const std::string text(path);
    for (const auto& [url, patterns] : uriPatternsByServerURL_)
        for (const auto& p : patterns)
            if (p->matches(text)) return url;
    return defaultServerURL_;
}

std::optional<std::string> QVSHTTPClient::pathPatthernWithType(unsigned type) const {
    auto found = pathPatterns_.find(type);
    if (found == pathPatterns_.end()) return std::nullopt;
    return found->second;
}

void QVSHTTPClient::setPathPatternWithType(unsigned type, std::optional<std::string> pattern) {
    // None leaves the present template in place; a number outside the table adds a new entry.
    if (pattern) pathPatterns_[type] = std::move(*pattern);
}

net::HttpRequest QVSHTTPClient::requestWithMethod(std::string_view method, std::string_view path,
                                                  const base::Value& parameters) const {
    std::string base = baseURLForPath(path);
    std::string url = !path.empty() && path[0] == '/'
                          ? std::string(origin(base)) + std::string(path)
                          : base + std::string(path);
    // Null and an empty dictionary count as no parameters, so they add neither a "?" nor a body.
    bool hasParameters = !parameters.isNull() && !(parameters.isDictionary() && parameters.empty());
    if (hasParameters && takesQuery(method)) {
        std::vector<std::pair<std::string, std::string>> pairs;
        addQueryPairs({}, parameters, pairs);
        url += path.find('?') == std::string_view::npos ? "?" : "&";
        url += net::HttpRequest::formEncode(pairs);
    }
    net::HttpRequest request(url, std::string(method));
    if (hasParameters && !takesQuery(method)) request.setJSONBody(parameters);
    request.setValue("application/json", "Accept");
    request.setTimeoutInterval(kRequestTimeout);
    return request;
}

bool QVSHTTPClient::isServiceURL(std::string_view url) const {
    if (isDefaultServerURL(url)) return true;
    for (const auto& [server, patterns] : uriPatternsByServerURL_)
        if (base::text::compareCaseInsensitive(origin(url), origin(server)) == 0) return true;
    return false;
}

bool QVSHTTPClient::isDefaultServerURL(std::string_view url) const {
    std::string_view own = origin(defaultServerURL_);
    // Without this check an invalid default server would match each URL that has no scheme, as
    // both origins are empty.
    if (own.empty()) return false;
    return base::text::compareCaseInsensitive(origin(url), own) == 0;
}

std::shared_ptr<net::HttpTask> QVSHTTPClient::send(net::HttpRequest request,
                                                   net::HttpClient::Completion completion) {
    return send(std::move(request), net::HttpClient::Handlers{std::move(completion), {}, {}, {}});
}

std::shared_ptr<net::HttpTask> QVSHTTPClient::send(net::HttpRequest request,
                                                   net::HttpClient::Handlers handlers) {
    // The jar and the absence of a URL cache are set before the first request goes out.
    if (!http_) {
        http_ = std::make_unique<net::HttpClient>();
        http_->setCookieStorage(cookies_);
        http_->setURLCache(nullptr);
    }
    // The jar is the social client's own and takes cookies from the SSO server only; they go
    // out by the usual domain rules, to the social service's own servers only, hop by hop.
    // Those servers never redirect an API request: a redirect there is a failure.
    bool service = isServiceURL(request.url());
    // This can only narrow the choice: a request that already declined cookies stays without them.
    request.setHTTPShouldHandleCookies(request.HTTPShouldHandleCookies() && service);
    request.setAcceptsReplyCookies(isDefaultServerURL(request.url()));
    if (service) request.setFollowsRedirects(false);
    // The cap is a fallback for replies held in memory; a download to a file or a limit set by the
    // caller is left alone.
    if (service && request.downloadPath().empty() && request.maxReplyBytes() == 0)
        request.setMaxReplyBytes(kMaxReplyBytes);
    // Wrapped only when present, since the wrapper calls the completion without testing it.
    if (service && handlers.completion)
        handlers.completion = refusingOversizedReplies(handlers.completion);
    return http_->send(std::move(request), std::move(handlers));
}

void QVSHTTPClient::cancelAllTasks() {
    // Before the first send there is no client and nothing to cancel.
    if (http_) http_->cancelAllTasks();
}

void QVSHTTPClient::setNetworkReachabilityStatus(int status) {
    if (status == status_) return;
    // Stored before the block runs, so a block that asks for the status gets the new one. Repeats
    // of the same status are not reported.
    status_ = status;
    if (reachability_) reachability_(status);
}
