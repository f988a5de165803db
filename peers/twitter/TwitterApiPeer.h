#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/HttpPeer.h"

namespace peers {

// The Twitter REST API 1.1 status calls ("/1.1/statuses/update.json" with a form,
// "/1.1/statuses/update_with_media.json" with multipart parts) over HTTP or HTTPS. Records each
// request (method, path, form fields, parts); answers 200, 403 (post limit), 500, or drops the
// connection, as scripted.
class TwitterApiPeer {
  public:
    static constexpr const char* kHost = "api.twitter.test";
    enum class Answer { Ok, PostLimit, ServerError, Drop };

    static std::unique_ptr<TwitterApiPeer> startHttp();
    static std::unique_ptr<TwitterApiPeer> startHttps(const Certificate& certificate);

    void setAnswer(Answer answer);
    int port() const;
    std::string baseUrl(const std::string& host = "127.0.0.1") const;
    std::vector<PeerRequest> requests() const;

  private:
    TwitterApiPeer() = default;
    static std::unique_ptr<TwitterApiPeer> wrap(std::unique_ptr<HttpPeer> http);
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<HttpPeer> http_;
};

}  // namespace peers
