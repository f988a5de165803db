#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crm/wire/CrmTestSupport.h"
#include "platform/base/RunLoop.h"

namespace crmtest {

// One scripted answer to a request: a status and payload, or no answer at all.
struct ScriptedReply {
    std::uint32_t status = 200;
    std::optional<std::string> payload;  // the action's usual payload when none
    bool withheld = false;

    static ScriptedReply answer(std::uint32_t status, std::optional<std::string> payload = {}) {
        ScriptedReply r;
        r.status = status;
        r.payload = std::move(payload);
        return r;
    }
    static ScriptedReply withhold() {
        ScriptedReply r;
        r.withheld = true;
        return r;
    }
};

// A CRM server behind a fake transport: every envelope the client sends is logged and answered
// on the loop turn after it left (sign-up and login with a new session id, others with 200),
// unless a reply was scripted for its action.
class FakeCrmServer {
  public:
    FakeWire wire;
    std::vector<api::Message> received;
    std::map<std::uint32_t, std::deque<ScriptedReply>> scripted;
    int sessions = 0;

    void script(std::uint32_t action, ScriptedReply reply) {
        scripted[action].push_back(std::move(reply));
    }

    // Runs the loop until nothing more is sent or answered.
    void settle() {
        for (int round = 0; round < 100; ++round) {
            base::RunLoop::main().runPending();
            if (consumed_ == wire.transport->sent.size()) return;
            while (consumed_ < wire.transport->sent.size())
                answer(wire.transport->sent[consumed_++]);
        }
    }

    std::vector<std::uint32_t> actions() const {
        std::vector<std::uint32_t> out;
        for (const auto& m : received) out.push_back(m.action());
        return out;
    }

    template <class P>
    static P payloadOf(const api::Message& m) {
        P p;
        p.ParseFromString(m.payload());
        return p;
    }

  private:
    void answer(const std::string& buffer) {
        std::size_t at = 0;
        while (at < buffer.size()) {
            std::uint32_t length = 0;
            std::size_t header = 0;
            std::string padded = buffer.substr(at) + '\0';
            if (!RXMessageDispatcher::readVarint32From(
                    reinterpret_cast<const std::uint8_t*>(padded.data()), padded.size(), &length,
                    &header))
                return;
            api::Message m;
            m.ParseFromString(buffer.substr(at + header, length));
            at += header + length;
            received.push_back(m);
            reply(m);
        }
    }

    void reply(const api::Message& m) {
        ScriptedReply r;
        auto it = scripted.find(m.action());
        if (it != scripted.end() && !it->second.empty()) {
            r = it->second.front();
            it->second.pop_front();
        }
        if (r.withheld) return;
        std::string payload = r.payload ? *r.payload : usualPayload(m.action());
        wire.transport->deliver(frame(crmtest::reply(m.correlation_id(), r.status, payload)));
    }

    std::string usualPayload(std::uint32_t action) {
        if (action == 1000010) {
            api::SignUpResponse r;
            r.set_customer_id("cust-1");
            r.set_session_id("session-" + std::to_string(++sessions));
            return r.SerializeAsString();
        }
        if (action == 1000011) {
            api::LoginResponse r;
            r.set_session_id("session-" + std::to_string(++sessions));
            return r.SerializeAsString();
        }
        return {};
    }

    std::size_t consumed_ = 0;
};

}  // namespace crmtest
