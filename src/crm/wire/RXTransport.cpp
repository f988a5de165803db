/*
 * Tracks the connection in three flags and tells the listeners when it connects, opens, moves data
 * or closes. open() calls the subclass's doOpen, and the subclass reports back through the on...
 * methods. An error uses up reconnect attempts until none are left, then close() resets the state.
 * Received bytes and first-time sends refill the attempts. Listeners are called from a snapshot of
 * strong references, so one may unsubscribe during a call.
 */
#include "crm/wire/RXTransport.h"

#include <algorithm>

#include "crm/wire/RXLog.h"
#include "platform/base/WeakCallback.h"

namespace {

// Splits "socket://host:port" (or "host:port"; "[v6]:port") into host and port.
void parseUrl(const std::string& url, std::string& host, int& port) {
    std::string rest = url;
    if (auto scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
    if (auto slash = rest.find('/'); slash != std::string::npos) rest = rest.substr(0, slash);
    std::string portText;
    if (!rest.empty() && rest[0] == '[') {
        auto close = rest.find(']');
        // An unclosed bracket leaves the host empty and the port 0, as the constructor had them.
        if (close == std::string::npos) return;
        host = rest.substr(1, close - 1);
        if (close + 1 < rest.size() && rest[close + 1] == ':') portText = rest.substr(close + 2);
    } else if (auto colon = rest.rfind(':'); colon != std::string::npos) {
        host = rest.substr(0, colon);
        portText = rest.substr(colon + 1);
    } else {
        host = rest;
    }
    // Five digits at most keep std::stoi from overflowing; an empty or non-digit port becomes 0.
    if (portText.empty() || portText.size() > 5 ||
        !std::all_of(portText.begin(), portText.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        port = 0;
        return;
    }
    port = std::stoi(portText);
}

}  // namespace

RXTransport::RXTransport(std::string url) : url_(std::move(url)) {
    parseUrl(url_, host_, port_);
}

RXTransport::~RXTransport() {
    reconnectCall_.cancel();
    listeners_.clear();
    // close() would call the subclass's doClose, which has gone by now; subclasses close
    // themselves.
}

void RXTransport::setReconnectOnError(long attempts) {
    // Moves the remaining attempts by the change in the limit, so used ones stay used: with 1 of 3
    // left, a limit of 5 leaves 3.
    reconnectAttemptsLeft_ += attempts - reconnectOnError_;
    reconnectOnError_ = attempts;
}

void RXTransport::subscribe(const std::shared_ptr<RXTransportListener>& listener) {
    if (!listener) return;
    for (const auto& weak : listeners_) {
        if (weak.lock() == listener) return;
    }
    listeners_.push_back(listener);
}

void RXTransport::unsubscribe(const RXTransportListener* listener) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [listener](const auto& weak) {
                                        // Entries whose listener has gone are swept out as well.
                                        auto live = weak.lock();
                                        return !live || live.get() == listener;
                                    }),
                     listeners_.end());
}

std::vector<std::shared_ptr<RXTransportListener>> RXTransport::liveListeners() const {
    std::vector<std::shared_ptr<RXTransportListener>> live;
    for (const auto& weak : listeners_) {
        if (auto l = weak.lock()) live.push_back(std::move(l));
    }
    return live;
}

bool RXTransport::onReceivedData(const std::uint8_t* bytes, std::size_t size) {
    onActivity();
    reconnectAttemptsLeft_ = reconnectOnError_;
    for (const auto& listener : liveListeners()) {
        // The first listener to answer true takes the bytes; those after it do not see them.
        if (listener->onTransportReceivedData(*this, bytes, size)) return true;
    }
    return false;
}

void RXTransport::onSendedData(const std::uint8_t* bytes, std::size_t size, bool again) {
    onActivity();
    if (!again) reconnectAttemptsLeft_ = reconnectOnError_;
    for (const auto& listener : liveListeners())
        listener->onTransportSendedData(*this, bytes, size);
}

void RXTransport::onOpened() {
    connecting_ = false;
    opened_ = true;
    onActivity();
    // A listener may drop the last owner, so the transport holds itself until the loop is done.
    auto keep = weak_from_this().lock();
    for (const auto& listener : liveListeners()) listener->onTransportOpened(*this);
    // Cleared last, so isReconnecting() still tells a reconnect from a first open inside
    // onTransportOpened.
    reconnecting_ = false;
}

void RXTransport::onConnecting() {
    auto keep = weak_from_this().lock();
    for (const auto& listener : liveListeners()) listener->onTransportConnecting(*this);
}

void RXTransport::onError(const std::optional<base::Error>& error) {
    RX_LOG("Transport got error: '{}'.\nClosing...",
           error ? error->localizedDescription() : "unknown");
    if (reconnectOnError_ >= 1 && reconnectAttemptsLeft_ > 0) {
        reconnecting_ = true;
        // Only the first failure after a refill reconnects at once. With a limit of 3, the first
        // error leaves 2 attempts, the next two wait 3 seconds each and leave 1 and 0, and a
        // fourth closes.
        if (reconnectAttemptsLeft_ == reconnectOnError_) {
            reconnect();
        } else {
            doClose();
            reconnectCall_.schedule(kReconnectDelay, base::bindWeak(this, &RXTransport::reconnect));
        }
        return;
    }
    close();
}

void RXTransport::open() {
    if (connecting_ || reconnecting_ || opened_) return;
    connecting_ = true;
    reconnectAttemptsLeft_ = reconnectOnError_;
    onConnecting();
    if (!doOpen()) close();
}

void RXTransport::reconnect() {
    if (reconnectOnError_ >= 1 && reconnectAttemptsLeft_ > 0) {
        connecting_ = true;
        reconnecting_ = true;
        --reconnectAttemptsLeft_;
        // doClose() rather than close(): the old connection goes without listeners being told of
        // an end or the attempts being refilled.
        doClose();
        onConnecting();
        if (!doOpen()) close();
        return;
    }
    reconnecting_ = false;
    close();
}

void RXTransport::close() {
    // Read before the flags are cleared; closing an idle transport notifies nobody, so a repeated
    // close() is silent.
    bool wasActive = opened_ || connecting_;
    reconnectCall_.cancel();
    doClose();
    connecting_ = false;
    reconnecting_ = false;
    opened_ = false;
    reconnectAttemptsLeft_ = reconnectOnError_;
    if (!wasActive) return;
    // The flags are already down here, so a listener can call open() from onTransportClosed.
    auto keep = weak_from_this().lock();
    for (const auto& listener : liveListeners()) listener->onTransportClosed(*this);
}

std::string RXTransport::description() const {
    std::string state;
    if (opened_) {
        state = "opened";
    } else if (connecting_) {
        state = reconnecting_ ? "reconnecting (" + std::to_string(reconnectAttemptsLeft_) + " left)"
                              : "connecting";
    } else {
        state = "closed";
    }
    return url_ + " (" + state + ")";
}
