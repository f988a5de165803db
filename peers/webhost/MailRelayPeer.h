#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/HttpPeer.h"

namespace peers {

// The maker's mail relay over HTTPS: "/attmailer.php" and "/mailer.php" take a form POST, the
// raw bodies are recorded, and the answer is scripted.
class MailRelayPeer {
  public:
    enum class Answer {
        Ok,           // "ok": the mail was taken
        OkNewline,    // "ok\n": not exactly "ok", so a refusal
        No,           // "no"
        ServerError,  // status 500
        Drop,         // the connection closes without a reply body
    };

    static std::unique_ptr<MailRelayPeer> start(const Certificate& certificate);

    void setAnswer(Answer answer);
    std::string baseUrl(const std::string& host = "127.0.0.1") const;
    // Every request in arrival order; `body` is the raw form, `params` its decoded fields.
    std::vector<PeerRequest> requests() const;

  private:
    MailRelayPeer() = default;
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<HttpPeer> http_;
};

}  // namespace peers
