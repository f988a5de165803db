#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace net {

class HttpRequest;

// The keys an OAuth 1.0a request is signed with: the application's (consumer) pair and the
// account's (token) pair. Secrets: never logged.
struct OAuth1Credentials {
    std::string consumerKey;
    std::string consumerSecret;
    std::string token;
    std::string tokenSecret;
};

// OAuth 1.0a with HMAC-SHA1, the way the Twitter API signs its requests.
class OAuth1 {
  public:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    // Sets the request's "Authorization" header (as a credential header) for the moment given
    // and a fresh random nonce. The URL's query and a form body count towards the signature; a
    // multipart body does not. False when the URL is not an absolute http(s) address or no
    // random nonce could be had: the request is then left unsigned.
    [[nodiscard]] static bool sign(HttpRequest& request, const OAuth1Credentials& credentials,
                                   std::int64_t timestamp);
    // The same with the nonce given.
    [[nodiscard]] static bool sign(HttpRequest& request, const OAuth1Credentials& credentials,
                                   std::int64_t timestamp, const std::string& nonce);

    // "METHOD&base-url&parameters", each part percent-encoded; `url` without its query, whose
    // items belong in `parameters` (decoded).
    static std::string signatureBaseString(const std::string& method, const std::string& url,
                                           const Parameters& parameters);
    // Base64 of HMAC-SHA1 of the base string under "consumer-secret&token-secret".
    static std::string signature(const std::string& baseString, const std::string& consumerSecret,
                                 const std::string& tokenSecret);
    // The decoded pairs of "a=1&b=2" ('+' as a space); an item that does not decode is left out.
    static Parameters decodeForm(const std::string& form);
};

}  // namespace net
