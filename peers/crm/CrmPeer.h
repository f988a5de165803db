#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/TestCertificates.h"

namespace peers {

// Action numbers the peer answers.
namespace crm_action {
constexpr std::uint32_t kPing = 0;
constexpr std::uint32_t kSignUp = 1000010;
constexpr std::uint32_t kLogin = 1000011;
constexpr std::uint32_t kUpdateProfile = 1000012;
constexpr std::uint32_t kGetUserOffers = 1000013;
constexpr std::uint32_t kPurchaseItem = 1000014;
constexpr std::uint32_t kGetUserAttributes = 1000015;
constexpr std::uint32_t kTrackEvent = 2000001;
constexpr std::uint32_t kTrackEventsBulk = 2000002;
}  // namespace crm_action

// How the peer answers one action.
struct CrmReply {
    enum class Fault {
        None,
        NeverAnswer,      // read the request, answer nothing
        Twice,            // the same reply twice, in two writes
        NoCorrelationId,  // a reply without field 2
        Garbage,          // a frame whose envelope does not parse
        CorruptDeflate,   // compressed flag set, payload not raw DEFLATE
        Split,            // the reply frame in two writes with a pause between
        HalfClose,        // no reply; the peer ends its sending side
        Reset,            // no reply; the connection is reset (RST)
    };
    std::uint32_t status = 200;
    std::string statusString;
    std::optional<std::string> payload;  // serialized payload; unset: the action's default
    std::optional<bool> compress;        // raw-deflate the payload; unset: the action's default
    Fault fault = Fault::None;
    double delaySeconds = 0;  // answer late, in real time
};

// One envelope the peer received.
struct CrmFrame {
    std::string raw;  // the envelope's bytes, without the length header
    std::size_t connection = 0;
    bool parsed = false;
    std::uint32_t action = 0xFFFFFFFF;
    std::uint32_t correlationId = 0xFFFFFFFF;
    std::optional<std::string> sessionId;
    std::optional<std::string> payload;
    bool compressed = false;
    std::optional<bool> requiresResponse;
};

// A CRM server on 127.0.0.1 and a free port, plain or TLS (certificate from the test CA). Cuts
// the received byte stream into frames as it arrives, records every frame, and answers each
// action with a scripted status and payload, echoing the correlation id. Each connection has a
// thread of its own; every wait is bounded and the peer stops in its destructor.
class CrmPeer {
  public:
    static std::unique_ptr<CrmPeer> startTcp(int port = 0);
    static std::unique_ptr<CrmPeer> startTls(const Certificate& certificate, int port = 0);
    ~CrmPeer();

    int port() const;
    void setReply(std::uint32_t action, CrmReply reply);  // for requests from now on
    // For the next request of the action only; queued ones go first, in order.
    void queueReply(std::uint32_t action, CrmReply reply);
    void clearReplies();  // back to the defaults, queued ones dropped
    // Called on the peer's thread with each frame's decoded line (see describe()).
    void setFrameObserver(std::function<void(const std::string& line)> observer);

    // One line a person can read: action name and number, correlation id, session id, flags,
    // and the payload's fields ("SignUp(1000010) cid=100 sid=- flags=[rr] login_mode=device ...").
    static std::string describe(const CrmFrame& frame);
    std::vector<std::string> decodedLog() const;
    // Holds each reply until the next one is ready, then writes both in one write.
    void setPairReplies(bool pair);
    // Fault: the next connection (with `everyConnection`, each one from now on) reads no more
    // than `bytes` (through a small receive buffer), answers the frames they hold whole, then
    // resets with the rest unread.
    void resetAfterReading(std::size_t bytes, bool everyConnection = false);
    // Fault: as resetAfterReading for the next connection, which then reads nothing more and
    // stays open until the client closes it.
    void stallAfterReading(std::size_t bytes);

    std::vector<CrmFrame> frames() const;
    std::size_t frameCount() const;
    // Off: frames and raw bytes from now on are counted but not kept (long benchmark runs).
    void setRecording(bool keep);
    std::size_t connectionCount() const;
    std::string received(std::size_t connection = 0) const;  // raw bytes as they arrived
    bool clientClosed(std::size_t connection = 0) const;

    void stop();

    // A loopback port with nothing listening on it, for refused connections.
    static int unusedPort();
    // The default serialized payload of an action's reply (empty when it has none).
    static std::string defaultPayload(std::uint32_t action);
    // A GetUserOffers reply payload from a JSON object of setting id -> value (the form of the
    // package's Settings.json): one setting each, named after its id, type "default" (the value's
    // "type" decides), param 0. None when the text is no JSON object.
    static std::optional<std::string> settingsPayload(const std::string& json);
    // A GetUserOffers reply payload of `count` settings, for replies too large to handle: they
    // cycle through app, tag and alert-offer records, each padded with `valueBytes` of text.
    static std::string largeSettingsPayload(std::size_t count, std::size_t valueBytes = 0);

    struct Impl;

  private:
    CrmPeer();
    std::shared_ptr<Impl> impl_;
};

}  // namespace peers
