#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/HttpPeer.h"

namespace peers {

// The Twitter REST API 1.1 status calls ("/1.1/statuses/update.json" with a form,
// "/1.1/statuses/update_with_media.json" with multipart parts) over HTTP or HTTPS. Records each
// request (method, path, form fields, parts). A request not signed with the peer's keys (OAuth
// 1.0a, HMAC-SHA1 over the method, address, query and form fields), or whose nonce came before,
// gets 401; a signed one gets 200, 403 (post limit), 500, or a dropped connection, as scripted.
class TwitterApiPeer {
  public:
    static constexpr const char* kHost = "api.twitter.test";
    enum class Answer { Ok, PostLimit, ServerError, Drop };

    // The consumer and the account token pairs the peer expects.
    struct Keys {
        std::string consumerKey;
        std::string consumerSecret;
        std::string token;
        std::string tokenSecret;
    };

    static std::unique_ptr<TwitterApiPeer> startHttp(Keys keys);
    static std::unique_ptr<TwitterApiPeer> startHttps(const Certificate& certificate, Keys keys);

    void setAnswer(Answer answer);
    int port() const;
    std::string baseUrl(const std::string& host = "127.0.0.1") const;
    std::vector<PeerRequest> requests() const;

  private:
    TwitterApiPeer() = default;
    static std::unique_ptr<TwitterApiPeer> wrap(std::unique_ptr<HttpPeer> http, Keys keys,
                                                std::string scheme);
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<HttpPeer> http_;
};

}  // namespace peers
