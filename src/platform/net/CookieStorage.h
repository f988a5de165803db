#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Time.h"
#include "platform/net/HttpRequest.h"

namespace net {

struct HTTPCookie {
    std::string name;
    std::string value;
    std::string domain;    // lower case, no leading dot
    bool hostOnly = true;  // no Domain attribute: only the exact host gets it
    std::string path = "/";
    std::optional<base::Time> expiresDate;  // none: a session cookie
    bool secure = false;
    bool httpOnly = false;

    bool isSessionOnly() const { return !expiresDate.has_value(); }
};

enum class HTTPCookieAcceptPolicy { Always, Never, OnlyFromMainDocumentDomain };

// Cookies kept across requests, in memory, for the process. Thread-safe. Expiry follows
// base::Clock. "Only from the main document domain" accepts like "always": requests here have no
// main document.
class CookieStorage {
  public:
    static std::shared_ptr<CookieStorage> sharedHTTPCookieStorage();

    HTTPCookieAcceptPolicy cookieAcceptPolicy() const;
    void setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy);

    std::vector<HTTPCookie> cookies() const;  // unexpired ones
    std::vector<HTTPCookie> cookiesForURL(const std::string& url) const;
    void setCookie(const HTTPCookie& cookie);  // replaces one with the same name, domain and path
    void deleteCookie(const HTTPCookie& cookie);
    void removeAllCookies();

    // Stores the Set-Cookie headers of a reply from `url` (subject to the accept policy).
    void setCookiesFromResponseHeaders(const HeaderList& headers, const std::string& url);
    // The Cookie header value for a request to `url`, "" when none applies.
    std::string cookieHeaderForURL(const std::string& url) const;

    // One Set-Cookie value as received from `url`; none when malformed or for another domain.
    static std::optional<HTTPCookie> parseSetCookie(const std::string& header,
                                                    const std::string& url);

  private:
    void purgeExpiredLocked() const;
    mutable std::mutex mutex_;
    mutable std::vector<HTTPCookie> cookies_;
    HTTPCookieAcceptPolicy policy_ = HTTPCookieAcceptPolicy::Always;
};

}  // namespace net
