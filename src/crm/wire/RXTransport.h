#pragma once

#include <cstddef>
#include <cstdint>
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
    void onSendedData(const std::uint8_t* bytes, std::size_t size);
    void onOpened();
    virtual void onActivity() {}
    void onConnecting();
    void onError(const std::optional<base::Error>& error);

    // Queues bytes for writing; the base drops them.
    virtual void sendData(const std::uint8_t* bytes, std::size_t size) { (void)bytes, (void)size; }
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
