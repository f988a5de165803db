#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crm/wire/RXDeferredCall.h"
#include "crm/wire/RXTransportListener.h"
#include "platform/base/Error.h"

// The CRM connection's state machine (closed, connecting, opened, reconnecting), its listeners
// and its reconnect policy. Subclasses move the bytes. Main thread only.
//
// Listeners are held weakly: the dispatcher owns its transport, and a strong reference back would
// keep both alive for ever. A listener that has gone is skipped.
class RXTransport : public std::enable_shared_from_this<RXTransport> {
  public:
    static constexpr long kDefaultReconnectOnError = 3;
    static constexpr double kReconnectDelay = 3.0;

    // `url`: "socket://host:port" (an IPv6 host in brackets).
    explicit RXTransport(std::string url);
    virtual ~RXTransport();
    RXTransport(const RXTransport&) = delete;
    RXTransport& operator=(const RXTransport&) = delete;

    void setReconnectOnError(long attempts);
    long reconnectOnError() const { return reconnectOnError_; }
    long reconnectAttemptsLeft() const { return reconnectAttemptsLeft_; }

    void subscribe(const std::shared_ptr<RXTransportListener>& listener);
    void unsubscribe(const RXTransportListener* listener);

    bool onReceivedData(const std::uint8_t* bytes, std::size_t size);
    // `again`: bytes an earlier connection was given already. They tell the listeners but leave
    // the reconnect attempts as they are, so a server that resets on them runs out of attempts.
    void onSendedData(const std::uint8_t* bytes, std::size_t size, bool again = false);
    void onOpened();
    virtual void onActivity() {}
    void onConnecting();
    void onError(const std::optional<base::Error>& error);

    // Asked before a queued frame is written (again): false drops it unwritten.
    using StillWanted = std::function<bool()>;

    // Queues one frame for writing; the base drops it. `wanted` (when given) keeps a frame
    // whose request has ended meanwhile from leaving.
    virtual void sendData(const std::uint8_t* bytes, std::size_t size, StillWanted wanted = {}) {
        (void)bytes, (void)size, (void)wanted;
    }
    void open();
    void reconnect();
    virtual void close();

    std::string description() const;
    const std::string& url() const { return url_; }
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    bool isOpened() const { return opened_; }
    bool isReconnecting() const { return reconnecting_; }
    bool isConnecting() const { return connecting_; }

  protected:
    virtual bool doOpen() { return false; }
    virtual void doClose() {}

  private:
    std::vector<std::shared_ptr<RXTransportListener>> liveListeners() const;

    std::string url_;
    std::string host_;
    int port_ = 0;
    std::vector<std::weak_ptr<RXTransportListener>> listeners_;
    long reconnectOnError_ = kDefaultReconnectOnError;
    long reconnectAttemptsLeft_ = kDefaultReconnectOnError;
    bool opened_ = false;
    bool reconnecting_ = false;
    bool connecting_ = false;
    RXDeferredCall reconnectCall_;
};
