/*
 * Gives the CRM wire tests their shared tools: byte helpers, a builder of server envelopes, typed
 * requests, and a dispatcher joined to a transport that has no socket. A test queues a request,
 * turns the run loop so that the frame lands in the transport's sent list, then passes reply bytes
 * to deliver, which feeds them back through onReceivedData. The correlation id joins the two
 * directions, so a reply must carry the id of the request it answers.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "crm/wire/RXMessageDispatcher.h"
#include "crm/wire/RXRequest.h"
#include "crm/wire/RXResponse.h"
#include "crm/wire/RXTransport.h"
#include "crm/wire/proto/CRM_protocol.pb.h"
#include "crm/wire/proto/clickstream.pb.h"

namespace crmtest {

namespace api = com::nevoria::crm::server::core::api2;
namespace click = com::nevoria::crm::server::clickstream::api2;

inline std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        // The space goes before each byte but the first, so two bytes give "AC 02" with no
        // trailing space.
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string frame(const std::string& envelope) {
    // A varint carries 7 bits a byte, so 32 bits need at most five. A 300-byte envelope gets the
    // header AC 02 and makes a 302-byte frame.
    std::uint8_t header[5];
    std::size_t n = RXMessageDispatcher::writeVarint32(std::uint32_t(envelope.size()), header);
    return std::string(reinterpret_cast<char*>(header), n) + envelope;
}

// An envelope as a server would send it.
inline std::string reply(std::uint32_t cid, std::uint32_t status = 200,
                         const std::string& payload = {}, bool compressed = false) {
    api::Message m;
    m.set_action(1);
    // The absent id leaves the field unset instead of sending the marker value itself.
    if (cid != kRXAbsentId) m.set_correlation_id(cid);
    m.set_status(status);
    if (!payload.empty()) m.set_payload(payload);
    if (compressed) m.set_compressed(true);
    return m.SerializeAsString();
}

// The offers request and its response, as the CRM client will declare them.
class OffersResponse : public RXResponse {
  public:
    api::GetUserOffersResponse& payload() {
        // The unchecked cast holds because createPayloadParser installs exactly this type; change
        // the two together.
        return *static_cast<api::GetUserOffersResponse*>(payloadParser());
    }

  protected:
    void createPayloadParser() override {
        setPayloadParser(std::make_unique<api::GetUserOffersResponse>());
    }
};

class OffersRequest : public RXRequest {
  public:
    OffersRequest() {
        setAction(1000013);
        setCompressed(true);
        setRequiresResponse(true);
    }
    // Ties the request to its reply type: real replies and local failures such as a timeout both
    // arrive as OffersResponse, so a test can downcast either.
    RXResponseClass responseClass() const override { return &rxResponseOfClass<OffersResponse>; }
    api::GetUserOffersRequest& payload() {
        return *static_cast<api::GetUserOffersRequest*>(payloadParser());
    }

  protected:
    void createPayloadParser() override {
        setPayloadParser(std::make_unique<api::GetUserOffersRequest>());
    }
};

class TrackRequest : public RXRequest {
  public:
    TrackRequest() {
        setAction(2000001);
        setRequiresResponse(true);
    }
    click::TrackEventRequest& payload() {
        return *static_cast<click::TrackEventRequest*>(payloadParser());
    }

  protected:
    void createPayloadParser() override {
        setPayloadParser(std::make_unique<click::TrackEventRequest>());
    }
};

// Collects every response a request's callback receives.
struct Responses {
    std::vector<std::shared_ptr<RXResponse>> all;
    RXRequest::Callback callback() {
        // Captures this, so the object must stay in place and outlive each request that may still
        // call back.
        return [this](const std::shared_ptr<RXResponse>& r) { all.push_back(r); };
    }
};

// A transport with no socket: records what it is asked to send and lets a test set its state.
class FakeTransport : public RXTransport {
  public:
    explicit FakeTransport(std::string url = "socket://crm.test:7778")
        : RXTransport(std::move(url)) {}
    std::vector<std::string> sent;  // frame by frame
    // Entry i is the question that came with frame i of sent; the two lists grow together.
    std::vector<StillWanted> wanted;
    bool openSucceeds = true;
    int opens = 0;
    int closes = 0;

    void sendData(const std::uint8_t* bytes, std::size_t size, StillWanted stillWanted) override {
        sent.emplace_back(reinterpret_cast<const char*>(bytes), size);
        wanted.push_back(std::move(stillWanted));
    }
    void deliver(const std::string& bytes) {
        onReceivedData(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }

  protected:
    bool doOpen() override {
        // A refused open is counted too. Nothing here calls onOpened; a test does so when it needs
        // the connection reported as up.
        ++opens;
        return openSucceeds;
    }
    void doClose() override { ++closes; }
};

// A dispatcher on a fake transport, subscribed as a real one would be.
struct FakeWire {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<RXMessageDispatcher> dispatcher = RXMessageDispatcher::create();
    FakeWire() {
        transport->subscribe(dispatcher);
        dispatcher->setTransport(transport);
    }
};

}  // namespace crmtest
