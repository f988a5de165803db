// libFuzzer target: the frame cutter of the dispatcher and the envelope/payload parser.
// Run by scripts/fuzz; its corpus is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "crm/wire/RXMessageDispatcher.h"
#include "crm/wire/RXRequest.h"
#include "crm/wire/RXResponse.h"
#include "crm/wire/RXTransport.h"
#include "crm/wire/proto/CRM_protocol.pb.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"

namespace {

namespace api = com::nevoria::crm::server::core::api2;

class SilentTransport : public RXTransport {
  public:
    SilentTransport() : RXTransport("socket://fuzz.test:7778") {}
    void sendData(const std::uint8_t*, std::size_t, StillWanted) override {}

  protected:
    bool doOpen() override { return true; }
};

class OffersResponse : public RXResponse {
  protected:
    void createPayloadParser() override {
        setPayloadParser(std::make_unique<api::GetUserOffersResponse>());
    }
};

class OffersRequest : public RXRequest {
  public:
    RXResponseClass responseClass() const override { return &rxResponseOfClass<OffersResponse>; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool once = [] {
        base::log::setLevel(base::log::Level::Error);
        base::log::configure({.console = false, .syslog = false});
        base::RunLoop::main();
        return true;
    }();
    (void)once;

    // The envelope parser, with a typed and possibly compressed payload.
    if (auto plain = RXMessage::messageFromData(data, size)) {
        auto request = RXRequest::request<OffersRequest>();
        auto response = request->specificMessageFromMessage(plain);
        (void)response->description();
        (void)response->data();
    }

    // The frame cutter, fed in chunks whose sizes come from the input itself.
    auto transport = std::make_shared<SilentTransport>();
    auto dispatcher = RXMessageDispatcher::create();
    transport->subscribe(dispatcher);
    dispatcher->setTransport(transport);
    transport->open();
    transport->onOpened();
    RXMessageDispatcher::resetCIDForTesting();
    for (int i = 0; i < 3; ++i) {
        auto request = RXRequest::request<OffersRequest>();
        request->setCallback([](const std::shared_ptr<RXResponse>&) {});
        dispatcher->queueMessage(request);
    }
    std::size_t at = 0;
    while (at < size) {
        std::size_t chunk = 1 + data[at] % 64;
        chunk = std::min(chunk, size - at);
        transport->onReceivedData(data + at, chunk);
        at += chunk;
    }
    // Large and compressed replies are decoded on a worker: their delivery too.
    base::RunLoop::main().runUntil([&] { return dispatcher->heldBackCount() == 0; }, 10);
    base::RunLoop::main().runPending();
    return 0;
}
