#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/HttpPeer.h"

namespace peers {

// The application store's lookup service ("/<country>/lookup?id=<id>") over HTTP or HTTPS.
// Records every request line; the answer is scripted.
class StoreLookupPeer {
  public:
    enum class Answer { Found, NotFound, ServerError, Slow, Close };

    static std::unique_ptr<StoreLookupPeer> startHttp();
    static std::unique_ptr<StoreLookupPeer> startHttps(const Certificate& certificate);

    void setAnswer(Answer answer);
    std::string baseUrl(const std::string& host = "127.0.0.1") const;
    std::vector<PeerRequest> requests() const;  // `target` holds path and query as sent

  private:
    StoreLookupPeer() = default;
    static std::unique_ptr<StoreLookupPeer> wrap(std::unique_ptr<HttpPeer> http);
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<HttpPeer> http_;
};

}  // namespace peers
