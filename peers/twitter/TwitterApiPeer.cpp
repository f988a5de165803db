#include "twitter/TwitterApiPeer.h"

#include <atomic>

namespace peers {

struct TwitterApiPeer::State {
    std::atomic<Answer> answer{Answer::Ok};
};

namespace {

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

}  // namespace

std::unique_ptr<TwitterApiPeer> TwitterApiPeer::wrap(std::unique_ptr<HttpPeer> http) {
    if (!http) return nullptr;
    std::unique_ptr<TwitterApiPeer> peer(new TwitterApiPeer);
    peer->state_ = std::make_shared<State>();
    auto state = peer->state_;
    for (const char* path : {"/1.1/statuses/update.json", "/1.1/statuses/update_with_media.json"})
        http->route("POST", path, [state](const PeerRequest&) { return reply(state->answer); });
    peer->http_ = std::move(http);
    return peer;
}

std::unique_ptr<TwitterApiPeer> TwitterApiPeer::startHttp() {
    return wrap(HttpPeer::startHttp());
}

std::unique_ptr<TwitterApiPeer> TwitterApiPeer::startHttps(const Certificate& certificate) {
    return wrap(HttpPeer::startHttps(certificate));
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
