/*
 * Signs an HTTP request with OAuth 1.0a and HMAC-SHA1. sign() gathers the oauth_ values, the URL's
 * query items and the items of a form body, and signatureBaseString() turns them with the method
 * and address into one canonical text. signature() computes its MAC, and the result goes with the
 * oauth_ values into the Authorization header. Method, URL and form body have to be final before
 * signing, since a later change no longer matches the signature.
 */
#include "platform/net/OAuth1.h"

#include <algorithm>
#include <array>

#include "platform/base/Digest.h"
#include "platform/base/Text.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/URLParts.h"

namespace net {

namespace {

std::string encode(std::string_view text) {
    return base::text::percentEncode(text);
}

bool isForm(const HttpRequest& request) {
    const auto type = base::text::asciiLowercase(request.valueForHTTPHeaderField("Content-Type"));
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

// Scheme and host in lower case, the port only where it is not the scheme's own.
std::string baseURL(const URLParts& parts) {
    const bool defaultPort = (parts.scheme == "http" && parts.port == 80) ||
                             (parts.scheme == "https" && parts.port == 443);
    std::string url = parts.scheme + "://" + parts.host;
    if (!defaultPort) url += ":" + std::to_string(parts.port);
    return url + parts.path;
}

std::string randomNonce() {
    std::array<std::uint8_t, 16> bytes{};
    // An empty nonce tells sign() that there were no random bytes, and the request stays unsigned.
    if (!base::randomBytes(bytes)) return "";
    return base::text::hexEncode(bytes);
}

}  // namespace

OAuth1::Parameters OAuth1::decodeForm(const std::string& form) {
    Parameters out;
    std::size_t start = 0;
    while (start <= form.size()) {
        std::size_t end = form.find('&', start);
        if (end == std::string::npos) end = form.size();
        std::string item = form.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        // Plus signs turn into spaces before percent-decoding, so an encoded %2B still comes out
        // as a real plus.
        std::replace(item.begin(), item.end(), '+', ' ');
        const auto equals = item.find('=');
        // Without '=' equals is npos: substr takes the whole item as the name, and the value is
        // empty.
        auto name = base::text::percentDecode(item.substr(0, equals));
        auto value = base::text::percentDecode(
            equals == std::string::npos ? std::string() : item.substr(equals + 1));
        if (name && value) out.emplace_back(std::move(*name), std::move(*value));
    }
    return out;
}

std::string OAuth1::signatureBaseString(const std::string& method, const std::string& url,
                                        const Parameters& parameters) {
    std::vector<std::pair<std::string, std::string>> encoded;
    encoded.reserve(parameters.size());
    // Encoding comes before sorting because OAuth orders items by their encoded bytes; equal names
    // are then ordered by value.
    for (const auto& [name, value] : parameters) encoded.emplace_back(encode(name), encode(value));
    std::sort(encoded.begin(), encoded.end());
    std::string joined;
    for (const auto& [name, value] : encoded) {
        if (!joined.empty()) joined += '&';
        joined += name + "=" + value;
    }
    std::string verb = method;
    std::transform(verb.begin(), verb.end(), verb.begin(),
                   [](unsigned char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : char(c); });
    // The joined items are encoded a second time: GET with b=2 and a=1 ends in "&a%3D1%26b%3D2".
    return verb + "&" + encode(url) + "&" + encode(joined);
}

std::string OAuth1::signature(const std::string& baseString, const std::string& consumerSecret,
                              const std::string& tokenSecret) {
    // Each secret is encoded by itself, so the one '&' between them stays a separator; it is kept
    // when the token secret is empty.
    const auto mac = base::hmacSha1(encode(consumerSecret) + "&" + encode(tokenSecret), baseString);
    return base::base64Encode(mac);
}

bool OAuth1::sign(HttpRequest& request, const OAuth1Credentials& credentials,
                  std::int64_t timestamp) {
    const std::string nonce = randomNonce();
    if (nonce.empty()) return false;
    return sign(request, credentials, timestamp, nonce);
}

bool OAuth1::sign(HttpRequest& request, const OAuth1Credentials& credentials,
                  std::int64_t timestamp, const std::string& nonce) {
    const auto parts = URLParts::parse(request.url());
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return false;
    const Parameters oauth = {
        {"oauth_consumer_key", credentials.consumerKey},
        {"oauth_nonce", nonce},
        {"oauth_signature_method", "HMAC-SHA1"},
        {"oauth_timestamp", std::to_string(timestamp)},
        {"oauth_token", credentials.token},
        {"oauth_version", "1.0"},
    };
    // The signature itself is not among these: it is computed from them and added to the header
    // alone.
    Parameters all = oauth;
    for (auto& item : decodeForm(parts->query)) all.push_back(std::move(item));
    if (isForm(request))
        for (auto& item : decodeForm(request.body())) all.push_back(std::move(item));
    const std::string base = signatureBaseString(request.method(), baseURL(*parts), all);

    std::string header = "OAuth ";
    auto add = [&header](const std::string& name, const std::string& value) {
        // "OAuth " is six characters long, so the first item gets no comma before it.
        if (header.size() > 6) header += ", ";
        header += encode(name) + "=\"" + encode(value) + "\"";
    };
    for (const auto& [name, value] : oauth) {
        if (name == "oauth_signature_method") {
            add("oauth_signature",
                signature(base, credentials.consumerSecret, credentials.tokenSecret));
        }
        add(name, value);
    }
    request.setCredentialValue(header, "Authorization");
    return true;
}

}  // namespace net
