/*
 * Answers form POSTs to two mailer paths with a scripted reply. start opens the HTTPS server and
 * gives both routes the same handler, which looks up the answer in the shared State for each
 * request. The server itself does the recording that requests hands back.
 */
#include "webhost/MailRelayPeer.h"

#include <atomic>

namespace peers {

struct MailRelayPeer::State {
    // Atomic, because a test may change the answer while a handler reads it.
    std::atomic<Answer> answer{Answer::Ok};
};

namespace {

PeerReply reply(MailRelayPeer::Answer answer) {
    switch (answer) {
        case MailRelayPeer::Answer::Ok:
            return PeerReply::text("ok");
        case MailRelayPeer::Answer::OkNewline:
            return PeerReply::text("ok\n");
        case MailRelayPeer::Answer::No:
            return PeerReply::text("no");
        case MailRelayPeer::Answer::ServerError:
            return PeerReply::text("error", 500);
        case MailRelayPeer::Answer::Drop: {
            PeerReply r = PeerReply::text("ok");
            r.dropAfterBytes = 0;
            return r;
        }
    }
    // A value outside the enum counts as a refusal.
    return PeerReply::text("no");
}

}  // namespace

std::unique_ptr<MailRelayPeer> MailRelayPeer::start(const Certificate& certificate) {
    auto http = HttpPeer::startHttps(certificate);
    if (!http) return nullptr;
    std::unique_ptr<MailRelayPeer> peer(new MailRelayPeer);
    peer->state_ = std::make_shared<State>();
    // The handlers share ownership of State, so they do not depend on the peer object's lifetime.
    auto state = peer->state_;
    for (const char* path : {"/attmailer.php", "/mailer.php"})
        http->route("POST", path, [state](const PeerRequest&) { return reply(state->answer); });
    peer->http_ = std::move(http);
    return peer;
}

void MailRelayPeer::setAnswer(Answer answer) {
    state_->answer = answer;
}

std::string MailRelayPeer::baseUrl(const std::string& host) const {
    return http_->baseUrl(host);
}

std::vector<PeerRequest> MailRelayPeer::requests() const {
    return http_->requests();
}

}  // namespace peers
