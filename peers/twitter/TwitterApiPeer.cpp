/*
 * Plays the two status-posting calls of the Twitter API for an application under test. Both routes
 * run the same handler: isSigned rebuilds the OAuth signature from the request and compares it,
 * and once that passes, reply turns the scripted answer into an HTTP reply. The handlers and the
 * peer object share one State with the answer, the expected keys and the nonces already used.
 */
#include "twitter/TwitterApiPeer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <set>

namespace peers {

namespace {

struct Signing {
    TwitterApiPeer::Keys keys;
    std::string scheme;
    // Guards nonces. The keys and the scheme are set before the routes exist and are read without
    // it.
    std::mutex mutex;
    std::set<std::string> nonces;  // seen, so a replayed request is refused
};

PeerReply reply(TwitterApiPeer::Answer answer) {
    switch (answer) {
        case TwitterApiPeer::Answer::Ok:
            return PeerReply::json(R"({"id": 1, "text": "posted"})");
        case TwitterApiPeer::Answer::PostLimit:
            return PeerReply::json(R"({"errors": [{"code": 185, "message": "over limit"}]})", 403);
        case TwitterApiPeer::Answer::ServerError:
            return PeerReply::json(R"({"errors": [{"code": 131, "message": "internal"}]})", 500);
        case TwitterApiPeer::Answer::Drop: {
            PeerReply r = PeerReply::json("{}");
            r.dropAfterBytes = 0;
            return r;
        }
    }
    return PeerReply::text("not found", 404);
}

PeerReply refused() {
    return PeerReply::json(
        R"({"errors": [{"code": 32, "message": "Could not authenticate you."}]})", 401);
}

// Percent-encodes as OAuth 1.0a asks: letters, digits and "-._~" stay, other bytes become % and
// two hex digits. A space gives "%20", not "+", and lower-case hex would change the signature.
std::string encode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit((unsigned char)text[i + 1]) &&
            std::isxdigit((unsigned char)text[i + 2])) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The fields of `OAuth a="1", b="2"`, decoded; empty when the header is not one.
std::vector<std::pair<std::string, std::string>> oauthFields(const std::string& header) {
    // For the header above, at starts at 6, equals is 7, close is 10 and the next turn starts at
    // 11, on the comma. An encoded value carries a quote as %22, so the first quote ends it. A
    // broken tail ends the loop and keeps the fields before it.
    std::vector<std::pair<std::string, std::string>> fields;
    if (header.rfind("OAuth ", 0) != 0) return fields;
    std::size_t at = 6;
    while (at < header.size()) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ',')) ++at;
        const auto equals = header.find("=\"", at);
        if (equals == std::string::npos) break;
        const auto close = header.find('"', equals + 2);
        if (close == std::string::npos) break;
        fields.emplace_back(decode(header.substr(at, equals - at)),
                            decode(header.substr(equals + 2, close - equals - 2)));
        at = close + 1;
    }
    return fields;
}

std::string hmacSha1Base64(const std::string& key, const std::string& text) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), int(key.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &length);
    // The 20 bytes of a SHA-1 MAC make 4 * 7 = 28 characters, and EVP_EncodeBlock adds a NUL,
    // hence 29. The resize drops that NUL, which would otherwise make every comparison fail.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), mac, int(length));
    out.resize(std::size_t(std::max(written, 0)));
    return out;
}

// Not a pure check: a true result uses up the nonce, so call it once per request.
bool isSigned(Signing& state, const PeerRequest& request) {
    std::string signature;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string nonce;
    std::string method, version = "1.0", consumer, token, timestamp;
    // The signature and the realm are left out of the signed parameters, as OAuth 1.0a lays down;
    // other fields go in, even unknown ones. A missing oauth_version counts as "1.0", since that
    // field is optional.
    for (const auto& [name, value] : oauthFields(request.header("authorization"))) {
        if (name == "oauth_signature")
            signature = value;
        else if (name == "realm")
            continue;
        else
            parameters.emplace_back(name, value);
        if (name == "oauth_nonce") nonce = value;
        if (name == "oauth_signature_method") method = value;
        if (name == "oauth_version") version = value;
        if (name == "oauth_consumer_key") consumer = value;
        if (name == "oauth_token") token = value;
        if (name == "oauth_timestamp") timestamp = value;
    }
    const auto& keys = state.keys;
    if (signature.empty() || nonce.empty() || timestamp.empty() || method != "HMAC-SHA1" ||
        version != "1.0" || consumer != keys.consumerKey || token != keys.token)
        return false;
    for (const auto& item : request.params) parameters.push_back(item);

    std::vector<std::pair<std::string, std::string>> encoded;
    for (const auto& [name, value] : parameters) encoded.emplace_back(encode(name), encode(value));
    // Sorted after encoding, by name and then by value, because the standard orders the encoded
    // bytes. Fields b=2 and a="x y" join to a=x%20y&b=2.
    std::sort(encoded.begin(), encoded.end());
    std::string joined;
    for (const auto& [name, value] : encoded)
        joined += (joined.empty() ? "" : "&") + name + "=" + value;
    std::string host = request.header("host");
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The signed address omits the scheme's default port. Over https "api.twitter.test:443" is cut
    // to the bare host, while ":8443" stays, because the colon is part of the compared ending.
    const std::string defaultPort = state.scheme == "https" ? ":443" : ":80";
    if (host.size() > defaultPort.size() &&
        host.compare(host.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
        host.resize(host.size() - defaultPort.size());
    const std::string url = state.scheme + "://" + host + request.path;
    // joined is encoded a second time here: a=x%20y&b=2 enters the base as a%3Dx%2520y%26b%3D2.
    const std::string base = request.method + "&" + encode(url) + "&" + encode(joined);
    const std::string expected =
        hmacSha1Base64(encode(keys.consumerSecret) + "&" + encode(keys.tokenSecret), base);
    if (expected != signature) return false;
    // The nonce is stored after the signature has matched, so a wrongly signed request does not
    // use it up. Lookup and insert are one step under the lock, so of two racing requests with the
    // same nonce just one passes.
    std::lock_guard lock(state.mutex);
    return state.nonces.insert(nonce).second;
}

}  // namespace

struct TwitterApiPeer::State {
    std::atomic<Answer> answer{Answer::Ok};
    Signing signing;
};

std::unique_ptr<TwitterApiPeer> TwitterApiPeer::wrap(std::unique_ptr<HttpPeer> http, Keys keys,
                                                     std::string scheme) {
    if (!http) return nullptr;
    std::unique_ptr<TwitterApiPeer> peer(new TwitterApiPeer);
    peer->state_ = std::make_shared<State>();
    peer->state_->signing.keys = std::move(keys);
    peer->state_->signing.scheme = std::move(scheme);
    // The handlers hold their own reference to State and none to the peer, so State lives as long
    // as they do.
    auto state = peer->state_;
    for (const char* path : {"/1.1/statuses/update.json", "/1.1/statuses/update_with_media.json"})
        http->route("POST", path, [state](const PeerRequest& request) {
            // A badly signed request gets 401 whatever is scripted. A signed one has spent its
            // nonce even when the answer is an error, so a retry needs a new nonce.
            if (!isSigned(state->signing, request)) return refused();
            return reply(state->answer);
        });
    peer->http_ = std::move(http);
    return peer;
}

std::unique_ptr<TwitterApiPeer> TwitterApiPeer::startHttp(Keys keys) {
    // The scheme is part of the signed address, so it has to match the kind of server started
    // here.
    return wrap(HttpPeer::startHttp(), std::move(keys), "http");
}

std::unique_ptr<TwitterApiPeer> TwitterApiPeer::startHttps(const Certificate& certificate,
                                                           Keys keys) {
    return wrap(HttpPeer::startHttps(certificate), std::move(keys), "https");
}

void TwitterApiPeer::setAnswer(Answer answer) {
    state_->answer = answer;
}

int TwitterApiPeer::port() const {
    return http_->port();
}

std::string TwitterApiPeer::baseUrl(const std::string& host) const {
    return http_->baseUrl(host);
}

std::vector<PeerRequest> TwitterApiPeer::requests() const {
    return http_->requests();
}

}  // namespace peers
