/*
 * Signs requests with OAuth 1.0a and reads the result back out of the Authorization header. The
 * worked example pins the exact signature; the other tests compare signatures with each other to
 * show which parts of a request are signed. Such comparisons hold only while the credentials,
 * timestamp and nonce stay the same, so those are constants passed to sign(), and only the last
 * two tests let it choose its own nonce.
 */
#include "platform/net/OAuth1.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/net/HttpRequest.h"
#include "platform/net/MultipartFormData.h"

namespace net {
namespace {

// The API's own worked example of a signed status update.
const OAuth1Credentials kExample = {"xvz1evFS4wEEPTGEFPHBog",
                                    "kAcSOqF21Fu85e7zjz7ZN2U4ZRhfV3WpwPAoE3Z7kBw",
                                    "370773112-GmHxMAgYyLbNEtIKZeRNFsMKPR9EyMZeS9weJAEb",
                                    "LswwdoUaIvS8ltyTt5jkRh4J50vUPVVHtR2YPi5kE"};
// Nonce and timestamp are both part of the signed text, so the expected signature below holds for
// exactly these two values.
constexpr const char* kNonce = "kYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg";
constexpr std::int64_t kTimestamp = 1318622958;

// The value of one field of an "OAuth ..." header, still encoded.
std::string field(const std::string& header, const std::string& name) {
    // The key takes in the equals sign and opening quote, so asking for oauth_signature cannot
    // stop at oauth_signature_method. A missing field gives an empty string.
    const std::string key = name + "=\"";
    const auto at = header.find(key);
    if (at == std::string::npos) return "";
    const auto start = at + key.size();
    return header.substr(start, header.find('"', start) - start);
}

TEST(OAuth1, SignsTheWorkedExample) {
    HttpRequest request("https://api.twitter.com/1.1/statuses/update.json?include_entities=true",
                        "POST");
    request.setFormBody({{"status", "Hello Ladies + Gentlemen, a signed OAuth request!"}});
    ASSERT_TRUE(OAuth1::sign(request, kExample, kTimestamp, kNonce));
    EXPECT_TRUE(request.isCredentialHeader("Authorization"));
    const std::string header = request.valueForHTTPHeaderField("Authorization");
    EXPECT_EQ(header.rfind("OAuth ", 0), 0u);
    // Percent-encoded as it stands in the header: %2B is a plus and %3D the padding of the Base64
    // text, whose 28 characters hold the 20 bytes of an HMAC-SHA1.
    EXPECT_EQ(field(header, "oauth_signature"), "hCtSmYh%2BiHYCEqBWrE7C7hYmtUk%3D");
    // The key, token and nonce hold only letters, digits and a hyphen, which percent-encoding
    // leaves alone, so they compare equal without decoding.
    EXPECT_EQ(field(header, "oauth_consumer_key"), kExample.consumerKey);
    EXPECT_EQ(field(header, "oauth_token"), kExample.token);
    EXPECT_EQ(field(header, "oauth_nonce"), kNonce);
    EXPECT_EQ(field(header, "oauth_timestamp"), "1318622958");
    EXPECT_EQ(field(header, "oauth_signature_method"), "HMAC-SHA1");
    EXPECT_EQ(field(header, "oauth_version"), "1.0");
    // The secrets never travel.
    EXPECT_EQ(header.find(kExample.consumerSecret), std::string::npos);
    EXPECT_EQ(header.find(kExample.tokenSecret), std::string::npos);
}

// What goes into the signature: the form's fields and the query, never a multipart body; the
// scheme's own port is left out of the address, another port kept.
TEST(OAuth1, WhatCountsTowardsTheSignature) {
    auto signatureOf = [](const std::string& url, const std::function<void(HttpRequest&)>& body) {
        HttpRequest request(url, "POST");
        body(request);
        EXPECT_TRUE(OAuth1::sign(request, kExample, kTimestamp, kNonce));
        return field(request.valueForHTTPHeaderField("Authorization"), "oauth_signature");
    };
    const auto none = [](HttpRequest&) {};
    const auto form = [](HttpRequest& r) { r.setFormBody({{"status", "hi"}}); };
    const auto otherForm = [](HttpRequest& r) { r.setFormBody({{"status", "ho"}}); };
    const auto multipart = [](HttpRequest& r) {
        MultipartFormData parts;
        parts.appendPart("status", "hi", "", "multipart/form-data");
        r.setMultipartBody(parts);
    };
    const std::string url = "https://api.example.test/1.1/statuses/update.json";
    const std::string bare = signatureOf(url, none);
    EXPECT_NE(signatureOf(url, form), bare);
    EXPECT_NE(signatureOf(url, form), signatureOf(url, otherForm));
    EXPECT_EQ(signatureOf(url, multipart), bare);
    EXPECT_NE(signatureOf(url + "?status=hi", none), bare);
    // A query parameter and a form field with the same name and value add the same pair to the
    // signed parameters, so where the pair travels makes no difference.
    EXPECT_EQ(signatureOf(url + "?status=hi", none), signatureOf(url, form));
    // Scheme and host are lowercased and the default port 443 dropped before signing, which brings
    // this back to the bare address.
    EXPECT_EQ(signatureOf("HTTPS://API.example.test:443/1.1/statuses/update.json", none), bare);
    EXPECT_NE(signatureOf("https://api.example.test:8443/1.1/statuses/update.json", none), bare);
}

TEST(OAuth1, LeavesANonHttpAddressUnsigned) {
    for (const char* url : {"", "ftp://example.test/x", "not a url"}) {
        SCOPED_TRACE(url);
        HttpRequest request(url, "POST");
        // A refusal shows in the return value and leaves the request without the header, rather
        // than with a partial one.
        EXPECT_FALSE(OAuth1::sign(request, kExample, kTimestamp));
        EXPECT_EQ(request.valueForHTTPHeaderField("Authorization"), "");
    }
}

TEST(OAuth1, FreshNoncesDiffer) {
    // The copy is made before signing and both use one timestamp, so the nonce is left as the only
    // source of difference.
    HttpRequest first("https://api.example.test/x", "POST"), second = first;
    ASSERT_TRUE(OAuth1::sign(first, kExample, kTimestamp));
    ASSERT_TRUE(OAuth1::sign(second, kExample, kTimestamp));
    const auto a = field(first.valueForHTTPHeaderField("Authorization"), "oauth_nonce");
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a, field(second.valueForHTTPHeaderField("Authorization"), "oauth_nonce"));
}

}  // namespace
}  // namespace net
