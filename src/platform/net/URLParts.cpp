/*
 * Splits an absolute address into its pieces and resolves references against a base, both through
 * libcurl's URL API.
 */
#include "platform/net/URLParts.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/base/Text.h"
#include "platform/net/LibCurl.h"

namespace net {

namespace {

struct UrlCleanup {
    void operator()(CURLU* u) const { detail::curl().curl_url_cleanup(u); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlCleanup>;

// A component that is absent or cannot be read comes back as an empty string; curl's own buffer is
// copied, then released.
std::string part(CURLU* u, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (detail::curl().curl_url_get(u, which, &text, flags) != CURLUE_OK || !text) return {};
    std::string out(text);
    detail::curl().curl_free(text);
    return out;
}

}  // namespace

std::optional<URLParts> URLParts::parse(const std::string& url) {
    UrlPtr u(detail::curl().curl_url());
    // The flag admits schemes this libcurl cannot transfer, so a caller has to check the scheme
    // itself.
    if (!u || detail::curl().curl_url_set(u.get(), CURLUPART_URL, url.c_str(),
                                          CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    URLParts p;
    p.scheme = base::text::asciiLowercase(part(u.get(), CURLUPART_SCHEME));
    p.host = base::text::asciiLowercase(part(u.get(), CURLUPART_HOST));
    // IPv6 hosts arrive in brackets: "[::1]" becomes "::1".
    if (p.host.size() > 2 && p.host.front() == '[') p.host = p.host.substr(1, p.host.size() - 2);
    // An address without a port gets its scheme's default, 443 for https; if curl knows none, the
    // port is 0.
    std::string port = part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    p.port = port.empty() ? 0 : std::atoi(port.c_str());
    p.path = part(u.get(), CURLUPART_PATH);
    if (p.path.empty()) p.path.push_back('/');
    p.query = part(u.get(), CURLUPART_QUERY);
    if (p.scheme.empty() || p.host.empty()) return std::nullopt;
    return p;
}

std::string URLParts::resolve(const std::string& base, const std::string& reference) {
    UrlPtr u(detail::curl().curl_url());
    if (!u || detail::curl().curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK)
        return {};
    if (detail::curl().curl_url_set(u.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
        return {};
    return part(u.get(), CURLUPART_URL);
}

}  // namespace net
