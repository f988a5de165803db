/*
 * Carries requests to the transport and brings each reply back to the request that waits for it.
 * Outgoing messages are queued and sent as frames with a varint size in front; a request is also
 * entered in `listenersCID_` under its correlation id, with a deadline. Incoming bytes gather in
 * `bufferRecv_`, are cut into frames and decoded in place or on a worker, with `inbound_` keeping
 * arrival order, and pass through a receive queue to the listeners. Send failures, closed
 * connections and timeouts enter that same queue as locally made responses, so a request ends by
 * one path.
 */
#include "crm/wire/RXMessageDispatcher.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "crm/wire/CRMConfiguration.h"
#include "crm/wire/RXLog.h"
#include "crm/wire/RXRequest.h"
#include "crm/wire/RXResponse.h"
#include "crm/wire/RXResponseEncodingFailed.h"
#include "crm/wire/RXResponseTimeout.h"
#include "crm/wire/RXResponseTransportFailed.h"
#include "crm/wire/RXTransportDirectSSL.h"
#include "crm/wire/proto/CRM_protocol.pb.h"
#include "platform/base/Clock.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/WeakCallback.h"

namespace {

base::SharedValue<std::uint32_t> gNextCID{RXMessageDispatcher::kRXFirstCorrelationId};

double uptimeNow() {
    return base::Clock::current()->uptime();
}

// The longest varint protobuf allows, that of a 64-bit value. Ten bytes without a complete header
// therefore mean corrupt input, not a header still arriving.
constexpr std::size_t kMaxVarintBytes = 10;

// One worker: replies are decoded one at a time, in the order they came.
std::shared_ptr<base::OperationQueue> decodeQueue() {
    static base::SharedSlot<base::OperationQueue> slot([] {
        auto queue = std::make_shared<base::OperationQueue>();
        queue->setMaxConcurrentOperationCount(1);
        return queue;
    });
    return slot.get();
}

using ResponseClasses = std::map<std::uint32_t, RXResponseClass>;

// On the decode queue: the envelope (unless already parsed) and, when a request waits for it,
// the reply as that request's response class with its payload read. Nothing when the envelope
// does not parse.
std::shared_ptr<RXMessage> decodeFrame(std::shared_ptr<RXMessage> plain, const base::Data& frame,
                                       const ResponseClasses& classes) {
    if (!plain) plain = RXMessage::messageFromData(frame.data(), frame.size());
    // A message without an id or without a waiting request goes back as the plain envelope;
    // deliverReceived() sorts it out on the main thread.
    if (!plain || !plain->hasCorrelationId()) return plain;
    auto found = classes.find(plain->correlationId());
    if (found == classes.end()) return plain;
    std::shared_ptr<RXResponse> response = found->second();
    response->initFromMessage(*plain);
    return response;
}

}  // namespace

RXListenerInfo RXListenerInfo::infoWithListener(std::shared_ptr<RXMessagesListener> listener) {
    RXListenerInfo info;
    info.listener = std::move(listener);
    info.inFlight = std::make_shared<base::WorkInFlight>();
    return info;
}

// Shows 0.00 seconds when no timeout is set, and a negative number once the deadline has passed.
std::string RXListenerInfo::description() const {
    auto message = std::dynamic_pointer_cast<RXMessage>(listener);
    double left = timeout ? *timeout - uptimeNow() : 0;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", left);
    return "Listener [" + (message ? message->description() : std::string("?")) + "] for " + url +
           ". Time left: " + seconds;
}

// Dispatchers must be owned by a shared_ptr: the scheduled calls, the decode results and the send
// conditions all hold them weakly.
std::shared_ptr<RXMessageDispatcher> RXMessageDispatcher::create() {
    return std::make_shared<RXMessageDispatcher>();
}

RXMessageDispatcher::RXMessageDispatcher() {
    bufferSend_.reserve(256);
    bufferRecv_.reserve(1024);
}

RXMessageDispatcher::~RXMessageDispatcher() {
    timeoutCall_.cancel();
    sendCall_.cancel();
    processCall_.cancel();
    if (transport_) transport_->unsubscribe(this);
}

// Leaves the old transport but does not subscribe to the new one; the caller does that, as
// defaultDispatcher() shows.
void RXMessageDispatcher::setTransport(std::shared_ptr<RXTransport> transport) {
    if (transport_ == transport) return;
    if (transport_) transport_->unsubscribe(this);
    transport_ = std::move(transport);
}

std::uint32_t RXMessageDispatcher::generateCID() {
    std::uint32_t cid = gNextCID.load();
    std::uint32_t next;
    do {
        // kRXAbsentId is skipped when the counter reaches it. With 0xFFFFFFFE stored, that id is
        // handed out and 0xFFFFFFFF stored; the next call returns kRXFirstCorrelationId and stores
        // the number after it. If another caller changed the counter meanwhile, the exchange fails
        // and the loop tries again.
        std::uint32_t use = cid == kRXAbsentId ? kRXFirstCorrelationId : cid;
        next = use + 1;
        if (gNextCID.compare_exchange_weak(cid, next)) return use;
    } while (true);
}

void RXMessageDispatcher::resetCIDForTesting(std::uint32_t next) {
    gNextCID = next;
}

std::string RXMessageDispatcher::defaultUrlWithSSL(bool ssl) {
    int port = ssl ? CRMConfiguration::tlsPort() : CRMConfiguration::plainPort();
    std::string host = CRMConfiguration::crmHost();
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "socket://" + host + ":" + std::to_string(port);
}

std::shared_ptr<RXMessageDispatcher> RXMessageDispatcher::defaultDispatcher() {
    static base::SharedSlot<RXMessageDispatcher> slot([] {
        auto dispatcher = create();
        auto transport = std::make_shared<RXTransportDirectSSL>(defaultUrlWithSSL(true));
        transport->subscribe(dispatcher);
        dispatcher->setTransport(transport);
        return dispatcher;
    });
    return slot.get();
}

void RXMessageDispatcher::scheduleSend() {
    if (sendingHeld_) return;
    sendCall_.schedule(0, base::bindWeak(this, &RXMessageDispatcher::sendAllMessages));
}

void RXMessageDispatcher::setSendingHeld(bool held) {
    if (held == sendingHeld_) return;
    sendingHeld_ = held;
    // Messages queued during the hold had no send scheduled, so releasing it must schedule one.
    if (!held && queueMessagesSend_.size() > 0) scheduleSend();
}

void RXMessageDispatcher::scheduleProcessInput() {
    processCall_.schedule(0, base::bindWeak(this, &RXMessageDispatcher::processInputMessages));
}

void RXMessageDispatcher::queueMessage(const std::shared_ptr<RXMessage>& message) {
    if (!message) return;
    queueMessagesSend_.queueMessage(message);
    if (auto request = std::dynamic_pointer_cast<RXRequest>(message)) {
        // The id can be set after queueing because the queue holds the same object and its bytes
        // are made only in sendAllMessages(). A request that brings its own id keeps it.
        if (!request->hasCorrelationId()) request->setCorrelationId(generateCID());
        RXListenerInfo info = RXListenerInfo::infoWithListener(request);
        // The limit runs from queueing, not from sending, so time spent held back uses it up.
        info.timeout = uptimeNow() + kRXMessageTimeout;
        // The url ties the request to its connection: onTransportClosed() fails only the requests
        // whose url matches the closed transport.
        info.url = transport_ ? transport_->url() : std::string();
        listenersCID_[request->correlationId()] = std::move(info);
    }
    scheduleSend();
}

void RXMessageDispatcher::sendAllMessages() {
    if (sendingHeld_) return;
    // Holds the dispatcher until the method returns, in case a callback on the way drops the last
    // outside reference.
    auto keep = weak_from_this().lock();
    bool failing = false;
    auto usable = [this] {
        return transport_ && (transport_->isOpened() || transport_->isConnecting() ||
                              transport_->isReconnecting());
    };
    // A transport that is still connecting counts as usable and is handed the frames. Otherwise it
    // is opened once and asked again; if that does not help, the loop below fails the whole queue
    // instead of leaving it to wait.
    if (!usable()) {
        if (transport_) transport_->open();
        if (!usable()) {
            RX_LOG("Failed to re-open transport [{}]. All messasges will be cancelled",
                   transport_ ? transport_->description() : std::string("(null)"));
            failing = true;
        }
    }
    bool sentRequest = false;
    while (auto message = queueMessagesSend_.dequeueMessage()) {
        if (failing) {
            cancelMessage(message, &RXResponseError::responseForRequest<RXResponseTransportFailed>);
            continue;
        }
        const base::Data* bytes = message->data();
        if (!bytes) {
            RX_LOG("Message [{}] produced no bytes and is not sent", message->descriptionShort());
            cancelMessage(message, &RXResponseError::responseForRequest<RXResponseEncodingFailed>);
            continue;
        }
        std::uint8_t header[kRXMessageMaxHeaderSize];
        // The size header goes first so the receiver can cut the stream into messages: a 300-byte
        // message is sent as 0xAC 0x02 followed by its 300 bytes.
        std::size_t headerSize = writeVarint32(std::uint32_t(bytes->size()), header);
        bufferSend_.assign(header, header + headerSize);
        bufferSend_.insert(bufferSend_.end(), bytes->begin(), bytes->end());
        auto request = std::dynamic_pointer_cast<RXRequest>(message);
        if (request) sentRequest = true;
        // Frame by frame: the transport writes them together, and a reconnect writes again only
        // the frames the socket had not taken, of requests still waiting.
        if (transport_)
            transport_->sendData(bufferSend_.data(), bufferSend_.size(), stillWaiting(request));
    }
    bufferSend_.clear();
    if (sentRequest) scheduleTimeoutCheck();
}

RXTransport::StillWanted RXMessageDispatcher::stillWaiting(
    const std::shared_ptr<RXRequest>& request) {
    // Messages other than requests have no listener to check, so they carry no condition.
    if (!request) return {};
    // The weak captures keep a frame held by the transport from prolonging the life of the
    // dispatcher or the request. The listener is compared as well as the id, so an entry now held
    // by another request under that id does not count.
    return [weak = weak_from_this(), cid = request->correlationId(),
            listener = std::weak_ptr<RXRequest>(request)] {
        auto self = weak.lock();
        auto waiting = listener.lock();
        if (!self || !waiting) return false;
        auto found = self->listenersCID_.find(cid);
        // A reply (or its failure) already queued for delivery ends the request too.
        return found != self->listenersCID_.end() && found->second.listener == waiting &&
               !self->queueMessagesRecv_.containsCorrelationId(cid);
    };
}

// Takes the message off the send queue and, for a request, queues a failure response made by
// `responseClass`. Other messages are dropped without one, as nobody waits for them. The listener
// entry stays until processInputMessage() hands over the response.
void RXMessageDispatcher::cancelMessage(const std::shared_ptr<RXMessage>& message,
                                        RXResponseErrorClass responseClass) {
    if (!message) return;
    queueMessagesSend_.removeMessage(message);
    auto request = std::dynamic_pointer_cast<RXRequest>(message);
    if (!request || !responseClass) return;
    // A reply already waiting for delivery finishes the request instead.
    if (request->hasCorrelationId() &&
        queueMessagesRecv_.containsCorrelationId(request->correlationId()))
        return;
    std::shared_ptr<RXMessage> response = responseClass(request);
    // The request may turn the general failure into its own response type; if it gives none, the
    // general one is delivered.
    if (auto specific = request->specificMessageFromMessage(response)) response = specific;
    RX_LOG("Failing message [{}] with response [{}].", request->descriptionShort(),
           response->descriptionShort());
    onReceivedMessage(response);
}

void RXMessageDispatcher::transportActivity() {
    transportActivity_ = uptimeNow();
}

// Writes seven bits a byte, lowest first, with the high bit set on all but the last. For 300 the
// first byte is 0xAC and the remainder 2, so 0x02 ends it. A 32-bit value can take five bytes,
// which `to` must have room for.
std::size_t RXMessageDispatcher::writeVarint32(std::uint32_t value, std::uint8_t* to) {
    std::size_t n = 0;
    while (value >= 0x80) {
        to[n++] = std::uint8_t(value | 0x80);
        value >>= 7;
    }
    to[n++] = std::uint8_t(value);
    return n;
}

// Reads the header written by writeVarint32(): 0xAC 0x02 gives 44 + (2 << 7) = 300 and a header
// size of 2. False means no complete header with at least one byte after it; the outputs are then
// untouched. Bytes past the fifth add nothing to the value but still count in the header size,
// which the caller checks.
bool RXMessageDispatcher::readVarint32From(const std::uint8_t* bytes, std::size_t size,
                                           std::uint32_t* outValue, std::size_t* outSize) {
    if (!bytes || !outValue || !outSize) return false;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size && i < kMaxVarintBytes; ++i) {
        if (i < 5) value |= std::uint64_t(bytes[i] & 0x7F) << (7 * i);
        if (!(bytes[i] & 0x80)) {
            if (i + 1 >= size) return false;  // nothing follows the header yet
            *outValue = std::uint32_t(value);
            *outSize = i + 1;
            return true;
        }
    }
    return false;
}

bool RXMessageDispatcher::dropConnection(const char* why, std::size_t offset) {
    RX_LOG("{} at offset {} of {} received bytes. Dropping the connection.", why, offset,
           bufferRecv_.size());
    bufferRecv_.clear();
    // Replies already queued reach their listeners before the close, so their requests are no
    // longer among those it fails.
    processInputMessages();
    // The local copy keeps the transport alive through close() and open(), even if a callback
    // replaces `transport_`.
    if (auto transport = transport_) {
        transport->close();  // fails every waiting request with 400
        transport->open();
    }
    return true;
}

// Cuts as many whole frames from the buffer as it holds and keeps the rest for the next chunk.
// With 12 bytes, of which the first says 7 and the ninth says 9, one frame is taken and the cursor
// moves to 8; the 3 bytes left after the second header are fewer than 9, so the loop stops and the
// last 4 bytes stay. A small frame that does not parse empties the buffer and gives false.
bool RXMessageDispatcher::onTransportReceivedData(RXTransport&, const std::uint8_t* bytes,
                                                  std::size_t size) {
    auto keep = weak_from_this().lock();
    transportActivity();
    bufferRecv_.insert(bufferRecv_.end(), bytes, bytes + size);
    const std::size_t length = bufferRecv_.size();
    std::size_t cursor = 0;
    while (cursor < length) {
        const std::uint8_t* at = bufferRecv_.data() + cursor;
        std::size_t left = length - cursor;
        std::uint32_t frameSize = 0;
        std::size_t headerSize = 0;
        if (!readVarint32From(at, left, &frameSize, &headerSize)) {
            if (left >= kMaxVarintBytes)
                return dropConnection("Corrupt message size header", cursor);
            // The rest of the header comes with a later chunk; the bytes wait for it.
            std::size_t heldBack = 0;
            if (partialHeaderLog_.allow(heldBack))
                RX_LOG(
                    "Failed to parse header with message size. Buffer: {}, Offset: {}. Skip. ({} "
                    "lines like this left out)",
                    length, cursor, heldBack);
            break;
        }
        // Checked before waiting for the body, so an oversized frame is refused from its header
        // instead of being gathered in the buffer.
        if (headerSize > kRXMessageMaxHeaderSize || frameSize > kRXMaxFrameSize) {
            return dropConnection("Message size header out of range", cursor);
        }
        // The subtraction cannot wrap: readVarint32From() succeeds only when at least one byte
        // follows the header.
        if (left - headerSize < frameSize) break;  // the rest comes with a later chunk
        const FrameAt where{headerSize, frameSize, length, cursor};
        if (!receiveFrame(at + headerSize, where)) {
            logUnparsedFrame(where);
            bufferRecv_.clear();
            processInputMessages();
            return false;
        }
        cursor += headerSize + frameSize;
    }
    if (cursor >= bufferRecv_.size()) {
        bufferRecv_.clear();
    } else if (cursor > 0) {
        // What remains starts with a header again, so the next chunk can simply be appended and
        // read from the beginning.
        bufferRecv_.erase(bufferRecv_.begin(), bufferRecv_.begin() + std::ptrdiff_t(cursor));
    }
    // Replies are handed to listeners only now that the buffer is trimmed. A listener that closes
    // or reopens the connection could otherwise clear the bytes the loop is still reading.
    processInputMessages();
    return true;
}

void RXMessageDispatcher::logUnparsedFrame(const FrameAt& at) {
    RX_LOG("Failed to parse protocol message ({}={}+{} byte. Buffer: {}, offset: {})",
           at.headerSize + at.frameSize, at.headerSize, at.frameSize, at.bufferSize, at.offset);
}

// Large frames go to the worker unparsed and compressed ones after their envelope is parsed; the
// others are finished here. False comes only from an envelope parsed here, since a worker's
// failure shows up later, in finishDecoding().
bool RXMessageDispatcher::receiveFrame(const std::uint8_t* bytes, const FrameAt& at) {
    const std::size_t size = at.frameSize;
    if (size > kRXDecodeInPlaceBytes) {
        // The frame is copied because `bytes` points into the receive buffer, which is trimmed
        // before the worker is done.
        decodeOffLoop(nullptr, base::Data(bytes, bytes + size), at);
        return true;
    }
    auto message = RXMessage::messageFromData(bytes, size);
    if (!message) return false;
    if (message->compressed() && message->msg().has_payload()) {
        // Inflating may make a small frame large.
        decodeOffLoop(std::move(message), {}, at);
    } else if (!inbound_.empty()) {
        // An earlier frame is still being decoded, so this one lines up behind it, although it is
        // ready, to keep the order of arrival.
        auto entry = std::make_shared<Inbound>();
        entry->message = std::move(message);
        entry->ready = true;
        inbound_.push_back(std::move(entry));
    } else {
        deliverReceived(std::move(message));
    }
    return true;
}

void RXMessageDispatcher::decodeOffLoop(std::shared_ptr<RXMessage> plain, base::Data frame,
                                        const FrameAt& at) {
    auto entry = std::make_shared<Inbound>();
    entry->at = at;
    // The place in line is taken before the work starts, so frames that arrive during decoding
    // queue up behind it.
    inbound_.push_back(entry);
    // The response classes of the waiting requests: the requests themselves stay on this thread.
    ResponseClasses classes;
    for (const auto& [cid, info] : listenersCID_) {
        if (auto request = std::dynamic_pointer_cast<RXRequest>(info.listener)) {
            RXResponseClass make = request->responseClass();
            // A request that names no response class gets a plain RXResponse, so its payload
            // handling still runs on the worker.
            classes[cid] = make ? make : &rxResponseOfClass<RXResponse>;
        }
    }
    // Bound weakly, so a result that arrives after the dispatcher is gone is dropped.
    auto finish = base::bindWeak(
        this, [entry](RXMessageDispatcher& self, std::shared_ptr<RXMessage> message) {
            self.finishDecoding(entry, std::move(message));
        });
    decodeQueue()->addOperation([plain = std::move(plain), frame = std::move(frame),
                                 classes = std::move(classes),
                                 finish = std::move(finish)]() mutable {
        auto message = decodeFrame(std::move(plain), frame, classes);
        // Only the decoding runs on the worker; the result goes back to the main thread, where
        // `inbound_` and the listeners are used.
        base::postToMain([finish = std::move(finish), message = std::move(message)]() mutable {
            finish(std::move(message));
        });
    });
}

void RXMessageDispatcher::finishDecoding(const std::shared_ptr<Inbound>& entry,
                                         std::shared_ptr<RXMessage> message) {
    auto keep = weak_from_this().lock();
    // The frames after it were read whole and stay; only this one is dropped.
    if (!message) logUnparsedFrame(entry->at);
    entry->message = std::move(message);
    // Set even when decoding failed, as an entry that never became ready would block the ones
    // behind it.
    entry->ready = true;
    deliverInbound();
}

// Stops at the first entry still being decoded. If a large frame A is followed by a small frame B,
// B is ready at once but waits; when A finishes, both go out in one pass, A first.
void RXMessageDispatcher::deliverInbound() {
    while (!inbound_.empty() && inbound_.front()->ready) {
        auto entry = std::move(inbound_.front());
        inbound_.pop_front();
        if (entry->closedWaiting) {
            failWaiting(*entry->closedWaiting);
        } else if (entry->message) {
            deliverReceived(std::move(entry->message));
        }
    }
    processInputMessages();
}

void RXMessageDispatcher::deliverReceived(std::shared_ptr<RXMessage> message) {
    // A message without an id is logged but still passed on; processInputMessage() finds no
    // listener for it and treats it as unexpected.
    if (!message->hasCorrelationId()) {
        std::size_t heldBack = 0;
        if (strayLog_.allow(heldBack))
            RX_LOG(
                "Response doesn't have correlation id or routing key. Error: {} ({} "
                "lines like this left out)",
                message->errorString().value_or("(null)"), heldBack);
    }
    if (auto response = std::dynamic_pointer_cast<RXResponse>(message)) {
        // Decoded off the loop as its request's response class: bind it to that request.
        auto found = listenersCID_.find(response->correlationId());
        // The request may have ended during decoding; the response then stays unbound and is later
        // counted as unexpected.
        if (found != listenersCID_.end())
            response->setRequest(std::dynamic_pointer_cast<RXRequest>(found->second.listener));
    } else if (auto specific = specificMessageFromMessage(message)) {
        message = std::move(specific);
    }
    onReceivedMessage(message);
}

void RXMessageDispatcher::onTransportOpened(RXTransport&) {
    // Part of a frame left from the previous connection must not be joined to the new stream, or
    // its size header would swallow the wrong bytes.
    bufferRecv_.clear();
    transportActivity();
}

void RXMessageDispatcher::onTransportClosed(RXTransport& transport) {
    auto keep = weak_from_this().lock();
    // Messages not yet sent fail first. Their requests are still in `listenersCID_` and may be
    // collected again below, but cancelMessage() sees the queued failure and does not add a second
    // one.
    while (auto message = queueMessagesSend_.dequeueMessage()) {
        cancelMessage(message, &RXResponseError::responseForRequest<RXResponseTransportFailed>);
    }
    std::vector<std::uint32_t> waiting;
    for (const auto& [cid, info] : listenersCID_) {
        if (info.url == transport.url()) waiting.push_back(cid);
    }
    if (inbound_.empty()) return failWaiting(waiting);
    // Replies received before the end are still being decoded: they go first.
    auto entry = std::make_shared<Inbound>();
    entry->ready = true;
    // The ids are fixed now, so requests made after the close are not failed with them;
    // failWaiting() later skips those answered in the meantime.
    entry->closedWaiting = std::move(waiting);
    inbound_.push_back(std::move(entry));
}

// Collects the requests before cancelling any, so the lookups are finished and the requests are
// held while their own code runs.
void RXMessageDispatcher::failWaiting(const std::vector<std::uint32_t>& correlationIds) {
    std::vector<std::shared_ptr<RXMessage>> failed;
    for (auto cid : correlationIds) {
        auto found = listenersCID_.find(cid);
        if (found == listenersCID_.end()) continue;
        if (auto message = std::dynamic_pointer_cast<RXMessage>(found->second.listener))
            failed.push_back(message);
    }
    for (const auto& message : failed) {
        cancelMessage(message, &RXResponseError::responseForRequest<RXResponseTransportFailed>);
    }
}

std::shared_ptr<RXMessage> RXMessageDispatcher::specificMessageFromMessage(
    const std::shared_ptr<RXMessage>& message) {
    if (!message || !message->hasCorrelationId()) return nullptr;
    auto it = listenersCID_.find(message->correlationId());
    if (it == listenersCID_.end() || !it->second.listener) return nullptr;
    auto listener = it->second.listener;
    return listener->specificMessageFromMessage(message);
}

void RXMessageDispatcher::processInputMessage(const std::shared_ptr<RXMessage>& message) {
    if (!message) return;
    if (message->hasCorrelationId()) {
        auto it = listenersCID_.find(message->correlationId());
        if (it != listenersCID_.end()) {
            // The entry is removed before the listener is called, so a listener that queues the
            // same request again from its callback does not lose the new entry. A second reply
            // with this id then finds nobody and is logged as unexpected.
            auto listener = std::move(it->second.listener);
            listenersCID_.erase(it);
            if (listener) listener->onReceivedMessage(message);
            return;
        }
    }
    std::size_t heldBack = 0;
    if (unexpectedLog_.allow(heldBack))
        RX_LOG("Unexpected response [{}] ({} lines like this left out)", message->description(),
               heldBack);
}

// Runs until the queue is empty, including messages added by listeners during the loop. `keep`
// holds the dispatcher in case a listener lets go of it.
void RXMessageDispatcher::processInputMessages() {
    auto keep = weak_from_this().lock();
    while (auto message = queueMessagesRecv_.dequeueMessage()) processInputMessage(message);
}

// Only queues and schedules, so a caller such as cancelMessage() does not run listeners in the
// middle of its own work.
void RXMessageDispatcher::onReceivedMessage(const std::shared_ptr<RXMessage>& message) {
    queueMessagesRecv_.queueMessage(message);
    scheduleProcessInput();
}

// Keeps one timer for the nearest deadline. With 4 and 9 seconds left it is set for 4; the check
// that follows sets it again for the remaining 5. Without a pending deadline no timer runs.
void RXMessageDispatcher::scheduleTimeoutCheck() {
    timeoutCall_.cancel();
    std::optional<double> nearest;
    double now = uptimeNow();
    for (const auto& [cid, info] : listenersCID_) {
        if (!info.timeout) continue;
        double left = *info.timeout - now;
        if (!nearest || left < *nearest) nearest = left;
    }
    if (!nearest) return;
    timeoutCall_.schedule(std::max(0.0, *nearest),
                          base::bindWeak(this, &RXMessageDispatcher::checkMessagesForTimeout));
}

void RXMessageDispatcher::checkMessagesForTimeout() {
    auto keep = weak_from_this().lock();
    double now = uptimeNow();
    // Works on a copy because cancelling runs request code that may change the map; each entry is
    // then looked up again and skipped if it is gone or belongs to another listener.
    std::vector<std::pair<std::uint32_t, RXListenerInfo>> snapshot(listenersCID_.begin(),
                                                                   listenersCID_.end());
    bool expired = false;
    for (const auto& [cid, info] : snapshot) {
        if (!info.timeout || *info.timeout - now > 0) continue;
        auto it = listenersCID_.find(cid);
        if (it == listenersCID_.end() || it->second.listener != info.listener) continue;
        // Clearing the deadline keeps the request from expiring twice while its timeout response
        // waits in the receive queue.
        it->second.timeout.reset();
        expired = true;
        if (auto message = std::dynamic_pointer_cast<RXMessage>(info.listener)) {
            cancelMessage(message, &RXResponseError::responseForRequest<RXResponseTimeout>);
        }
    }
    // A late reply alone does not break the connection. It is renewed only when nothing at all has
    // arrived for kRXMessageTimeout, and not while it is already being set up; with no activity
    // recorded yet, the silence counts as zero.
    if (expired && transport_ && !transport_->isConnecting() && !transport_->isReconnecting()) {
        double silence = transportActivity_ ? std::fabs(now - *transportActivity_) : 0;
        if (silence >= kRXMessageTimeout) transport_->reconnect();
    }
    scheduleTimeoutCheck();
}
