// libFuzzer target: a reply's header block as the client reads it: the address it came from on
// the first line, then "Name: value" lines. The Set-Cookie values go into a cookie jar (and
// through the cookie parser one by one), the jar answers for the address and a sibling, and a
// Location is resolved against the address. Run by scripts/fuzz; its corpus is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/URLParts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string url = "https://api.corvana.test/v2/feed";
    net::HeaderList headers;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (first) {
            first = false;
            if (net::URLParts::parse(std::string(line))) {
                url = std::string(line);
                continue;
            }
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        while (value.starts_with(' ')) value.remove_prefix(1);
        headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    net::CookieStorage jar;
    jar.setCookiesFromResponseHeaders(headers, url);
    for (const auto& [name, value] : headers)
        if (name == "Set-Cookie") (void)net::CookieStorage::parseSetCookie(value, url);
    (void)jar.cookieHeaderForURL(url);
    (void)jar.cookieHeaderForURL(net::URLParts::resolve(url, "/other/path?x=1"));
    (void)jar.cookies();
    net::HttpResponse response;
    response.url = url;
    response.headers = headers;
    const std::string location = response.valueForHTTPHeaderField("Location");
    if (!location.empty()) (void)net::URLParts::parse(net::URLParts::resolve(url, location));
    (void)response.valueForHTTPHeaderField("Content-Type");
    return 0;
}
