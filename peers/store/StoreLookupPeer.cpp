/*
 * Answers store lookups with one scripted reply, chosen by an enum that can change while the
 * server runs. Both start functions pass a listening HttpPeer to wrap, which adds the single
 * lookup route; setAnswer and that route's handler share one State. The request log is the
 * HttpPeer's own.
 */
#include "store/StoreLookupPeer.h"

#include <atomic>

namespace peers {

// Atomic because the caller's thread writes it while server workers read it.
struct StoreLookupPeer::State {
    std::atomic<Answer> answer{Answer::Found};
};

namespace {

PeerReply reply(StoreLookupPeer::Answer answer) {
    switch (answer) {
        case StoreLookupPeer::Answer::Found:
            return PeerReply::json(R"({"resultCount": 1, "results": [{"trackId": 1}]})");
        case StoreLookupPeer::Answer::NotFound:
            return PeerReply::text("not found", 404);
        case StoreLookupPeer::Answer::ServerError:
            return PeerReply::text("error", 500);
        // The same body as Found, held back two seconds by HttpPeer's delay.
        case StoreLookupPeer::Answer::Slow: {
            PeerReply r = PeerReply::json(R"({"resultCount": 1, "results": [{"trackId": 1}]})");
            r.delaySeconds = 2;
            return r;
        }
        // The body must not be empty: its 18 bytes are announced as the length, then the drop at
        // byte 0 ends the connection before the first of them. An empty body would go out as a
        // complete reply.
        case StoreLookupPeer::Answer::Close: {
            PeerReply r = PeerReply::json(R"({"resultCount": 0})");
            r.dropAfterBytes = 0;
            return r;
        }
    }
    return PeerReply::text("not found", 404);
}

}  // namespace

// Takes over a started server; a null one (the start failed) gives null.
std::unique_ptr<StoreLookupPeer> StoreLookupPeer::wrap(std::unique_ptr<HttpPeer> http) {
    if (!http) return nullptr;
    std::unique_ptr<StoreLookupPeer> peer(new StoreLookupPeer);
    peer->state_ = std::make_shared<State>();
    auto state = peer->state_;
    // The handler holds its own reference to the state. The star takes any country, as in
    // "/us/lookup"; the query is not part of the matched path.
    http->route("GET", "/*/lookup", [state](const PeerRequest&) { return reply(state->answer); });
    peer->http_ = std::move(http);
    return peer;
}

std::unique_ptr<StoreLookupPeer> StoreLookupPeer::startHttp() {
    return wrap(HttpPeer::startHttp());
}

std::unique_ptr<StoreLookupPeer> StoreLookupPeer::startHttps(const Certificate& certificate) {
    return wrap(HttpPeer::startHttps(certificate));
}

void StoreLookupPeer::setAnswer(Answer answer) {
    state_->answer = answer;
}

std::string StoreLookupPeer::baseUrl(const std::string& host) const {
    return http_->baseUrl(host);
}

std::vector<PeerRequest> StoreLookupPeer::requests() const {
    return http_->requests();
}

}  // namespace peers
