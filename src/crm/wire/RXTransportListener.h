#pragma once

#include <cstddef>
#include <cstdint>

class RXTransport;

// Hears a transport's state changes and bytes. Every operation is optional.
class RXTransportListener {
  public:
    virtual ~RXTransportListener() = default;
    virtual void onTransportConnecting(RXTransport& transport) { (void)transport; }
    virtual void onTransportOpened(RXTransport& transport) { (void)transport; }
    virtual void onTransportClosed(RXTransport& transport) { (void)transport; }
    // True when the listener consumed the bytes; later listeners then do not see them.
    virtual bool onTransportReceivedData(RXTransport& transport, const std::uint8_t* bytes,
                                         std::size_t size) {
        (void)transport, (void)bytes, (void)size;
        return false;
    }
    virtual void onTransportSendedData(RXTransport& transport, const std::uint8_t* bytes,
                                       std::size_t size) {
        (void)transport, (void)bytes, (void)size;
    }
};
