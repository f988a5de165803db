/*
 * Stores cookies in memory and picks those that go with a request. Response headers pass through
 * parseSetCookie(), which fills in defaults and refuses foreign domains, and then setCookie(),
 * which replaces, adds or deletes. Requests take the other way: cookiesForURL() filters by scheme,
 * host and path, and cookieHeaderForURL() joins the result. One mutex guards the list and the
 * policy, and expired cookies are dropped when the list is read.
 */
#include "platform/net/CookieStorage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/net/URLParts.h"

namespace net {

namespace {

using base::text::trim;

using base::text::asciiLowercase;

// "Wdy, DD Mon YYYY HH:MM:SS GMT" and its common variants.
std::optional<base::Time> parseHttpDate(const std::string& text) {
    static const char* formats[] = {"%a, %d %b %Y %H:%M:%S", "%a, %d-%b-%Y %H:%M:%S",
                                    "%a, %d-%b-%y %H:%M:%S", "%A, %d-%b-%y %H:%M:%S",
                                    "%a %b %d %H:%M:%S %Y"};
    for (const char* format : formats) {
        // Cleared for each format, because a failed attempt may leave some fields filled in.
        std::tm tm{};
        const char* end = strptime(text.c_str(), format, &tm);
        if (!end) continue;
        // Text after the matched part, such as "GMT", is not looked at; timegm takes the fields as
        // UTC.
        return base::Time::fromSeconds(double(timegm(&tm)));
    }
    return std::nullopt;
}

// A host-only cookie needs the very same host. Otherwise subdomains match too, and the character
// before the suffix must be a dot: domain "a.test" accepts "x.a.test" but not "xa.test".
bool domainMatches(const HTTPCookie& c, const std::string& host) {
    if (host == c.domain) return true;
    if (c.hostOnly) return false;
    return host.size() > c.domain.size() && host.ends_with(c.domain) &&
           host[host.size() - c.domain.size() - 1] == '.';
}

// A prefix counts only at a slash: "/docs" covers "/docs/a" but not "/docsx". cookiePath must not
// be empty, as back() reads its last character; parseSetCookie() always gives one starting with
// '/'.
bool pathMatches(const std::string& cookiePath, const std::string& path) {
    if (path == cookiePath) return true;
    if (!path.starts_with(cookiePath)) return false;
    return cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

// The directory of the request path, without its closing slash: "/a/b" gives "/a", while "/a" and
// anything not starting with '/' give "/".
std::string defaultPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return "/";
    std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

double now() {
    return base::Clock::current()->now().seconds();
}

}  // namespace

std::shared_ptr<CookieStorage> CookieStorage::sharedHTTPCookieStorage() {
    static base::SharedSlot<CookieStorage> slot;
    return slot.get();
}

HTTPCookieAcceptPolicy CookieStorage::cookieAcceptPolicy() const {
    std::lock_guard lock(mutex_);
    return policy_;
}

void CookieStorage::setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy) {
    std::lock_guard lock(mutex_);
    policy_ = policy;
}

// The caller must hold mutex_. Cookies without an expiry date stay, and one that expires exactly
// now is already gone.
void CookieStorage::purgeExpiredLocked() const {
    double t = now();
    std::erase_if(cookies_, [t](const HTTPCookie& c) {
        return c.expiresDate && c.expiresDate->seconds() <= t;
    });
}

std::vector<HTTPCookie> CookieStorage::cookies() const {
    std::lock_guard lock(mutex_);
    purgeExpiredLocked();
    return cookies_;
}

std::vector<HTTPCookie> CookieStorage::cookiesForURL(const std::string& url) const {
    {
        std::lock_guard lock(mutex_);
        if (cookies_.empty()) return {};  // the common case at launch: no URL to read
    }
    auto parts = URLParts::parse(url);
    if (!parts) return {};
    // The lock was not held while parsing, so the list may have changed since the first look;
    // everything below reads it afresh.
    std::lock_guard lock(mutex_);
    purgeExpiredLocked();
    std::vector<HTTPCookie> out;
    for (const auto& c : cookies_) {
        if (c.secure && parts->scheme != "https") continue;
        if (domainMatches(c, parts->host) && pathMatches(c.path, parts->path)) out.push_back(c);
    }
    // Longer paths first, as browsers send them.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.path.size() > b.path.size(); });
    return out;
}

// Name, domain and path together identify a cookie, so a new one replaces its older twin and moves
// to the end of the list. The accept policy is not consulted here, only for response headers.
void CookieStorage::setCookie(const HTTPCookie& cookie) {
    std::lock_guard lock(mutex_);
    std::erase_if(cookies_, [&](const HTTPCookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
    // The old cookie is already erased at this point, so returning without adding is what carries
    // out the deletion.
    if (cookie.expiresDate && cookie.expiresDate->seconds() <= now()) return;  // an expiry deletes
    cookies_.push_back(cookie);
}

void CookieStorage::deleteCookie(const HTTPCookie& cookie) {
    std::lock_guard lock(mutex_);
    std::erase_if(cookies_, [&](const HTTPCookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
}

void CookieStorage::removeAllCookies() {
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

void CookieStorage::setCookiesFromResponseHeaders(const HeaderList& headers,
                                                  const std::string& url) {
    // The policy lock is released again before the loop, since setCookie() takes the same mutex
    // for each cookie.
    if (cookieAcceptPolicy() == HTTPCookieAcceptPolicy::Never) return;
    for (const auto& [name, value] : headers) {
        if (!equalsIgnoringCase(name, "Set-Cookie")) continue;
        if (auto cookie = parseSetCookie(value, url)) setCookie(*cookie);
    }
}

std::string CookieStorage::cookieHeaderForURL(const std::string& url) const {
    std::string out;
    for (const auto& c : cookiesForURL(url)) {
        if (!out.empty()) out += "; ";
        out += c.name + "=" + c.value;
    }
    return out;
}

// Reads "name=value" first and then the attributes, one per semicolon. For "id=7; Path=/a;
// Max-Age=60" the result is id with value 7, path "/a" and an expiry 60 s from now. Unknown
// attributes are ignored.
std::optional<HTTPCookie> CookieStorage::parseSetCookie(const std::string& header,
                                                        const std::string& url) {
    auto parts = URLParts::parse(url);
    if (!parts) return std::nullopt;
    std::string_view rest = header;
    std::size_t semi = rest.find(';');
    std::string pair(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    // Only the first '=' splits, so "a=b=c" is name "a" with value "b=c".
    std::size_t eq = pair.find('=');
    if (eq == std::string::npos) return std::nullopt;
    HTTPCookie c;
    c.name = trim(std::string_view(pair).substr(0, eq));
    c.value = trim(std::string_view(pair).substr(eq + 1));
    if (c.name.empty() || c.name.find_first_of("\r\n;") != std::string::npos) return std::nullopt;
    c.domain = parts->host;
    c.path = defaultPath(parts->path);

    // Held back until all attributes are read, so that Max-Age wins over Expires whichever comes
    // first.
    std::optional<double> maxAge;
    while (!rest.empty()) {
        semi = rest.find(';');
        std::string attr(rest.substr(0, semi));
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        std::size_t aeq = attr.find('=');
        // Without '=' the whole attribute becomes the key, which is how flags such as "Secure" are
        // recognised.
        std::string key = asciiLowercase(trim(std::string_view(attr).substr(0, aeq)));
        std::string value =
            aeq == std::string::npos ? std::string() : trim(std::string_view(attr).substr(aeq + 1));
        if (key == "domain" && !value.empty()) {
            std::string domain = asciiLowercase(value);
            if (domain.front() == '.') domain.erase(0, 1);
            // Borrows domainMatches() to check that the responding host is the named domain or
            // lies below it. If not, the whole cookie is refused, not just this attribute.
            HTTPCookie probe;
            probe.domain = domain;
            probe.hostOnly = false;
            if (domain.empty() || !domainMatches(probe, parts->host)) {
                LOG_WARNING("cookie {} for domain {} refused from host {}", c.name, domain,
                            parts->host);
                return std::nullopt;
            }
            c.domain = domain;
            // A Domain attribute opens the cookie to subdomains, even when it names the host
            // itself.
            c.hostOnly = false;
        } else if (key == "path" && !value.empty() && value[0] == '/') {
            c.path = value;
        } else if (key == "max-age") {
            char* end = nullptr;
            double seconds = std::strtod(value.c_str(), &end);
            // The value must be a number to its last character: "60" counts, "60x" is ignored.
            if (end && *end == '\0' && !value.empty()) maxAge = seconds;
        } else if (key == "expires") {
            // An unreadable date leaves the expiry as it was.
            if (auto t = parseHttpDate(value)) c.expiresDate = *t;
        } else if (key == "secure") {
            c.secure = true;
        } else if (key == "httponly") {
            c.httpOnly = true;
        }
    }
    // Zero or a negative Max-Age gives an expiry that is not in the future, which makes
    // setCookie() delete the stored cookie.
    if (maxAge) c.expiresDate = base::Time::fromSeconds(now() + *maxAge);
    return c;
}

}  // namespace net
