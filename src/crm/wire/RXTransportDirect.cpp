/*
 * Writes queued frames to a socket stream pair and passes received bytes to the listeners. A frame
 * moves from queueSend_ to queueUnconfirmed_ when the pair is given it, and is forgotten once
 * bytesWritten() covers it. doClose() puts the remaining frames back for the next connection,
 * while close() discards both queues. Stream events drive opening, reading and writing, and a
 * delayed call polls the send queue while it is empty. Methods holding lock_ call others that take
 * it, so the lock has to be re-entrant.
 */
#include "crm/wire/RXTransportDirect.h"

#include <sys/socket.h>
#include <sys/time.h>

#include "crm/wire/RXLog.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/SocketStreamPair.h"

using net::SocketStreamPair;
using net::StreamEvent;
using net::StreamSide;
using net::StreamStatus;

RXTransportDirect::RXTransportDirect(std::string url)
    : RXTransport(std::move(url)), bufferRead_(kReadBufferSize) {}

RXTransportDirect::~RXTransportDirect() {
    sendCall_.cancel();
    std::lock_guard lock(lock_);
    queueSend_.clear();
    queueUnconfirmed_.clear();
    if (streams_) {
        // The handler goes first, so closing the pair cannot call into a half-destroyed transport.
        streams_->setEventHandler(nullptr);
        streams_->close();
    }
}

int RXTransportDirect::socketRead() const {
    std::lock_guard lock(lock_);
    // 0 stands for "no socket", which keepAlive() takes as nothing to do.
    return streams_ && streams_->socket() >= 0 ? streams_->socket() : 0;
}

int RXTransportDirect::socketWrite() const {
    return socketRead();
}

void RXTransportDirect::keepAlive(bool on, int socket, int timeoutSeconds) {
    if (socket == 0) return;
    int flag = on ? 1 : 0;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &flag, sizeof flag);
    if (!on) return;
    // These bound how long a blocking read or write on the socket may wait; they are set only when
    // switching on.
    timeval tv{timeoutSeconds, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool RXTransportDirect::doOpen() {
    std::lock_guard lock(lock_);
    // Reset for each connection, so a reconnect reports its opening too.
    openNotified_ = false;
    if (host().empty()) {
        RX_LOG("Failed to create host for: {}", url());
        return false;
    }
    auto streams = SocketStreamPair::create(host(), port(), usesTLS());
    if (!streams) {
        RX_LOG("Failed to create read/write stream sockets for [{}:{}]", host(), port());
        return false;
    }
    // Stored before open(), since the handler drops events of a pair that is not the current one.
    streams_ = streams;
    setupStreamProperties();
    // Used only for comparison, never dereferenced. Capturing the shared pointer would let the
    // pair keep itself alive through its own handler.
    SocketStreamPair* identity = streams.get();
    streams->setEventHandler(base::bindWeak(
        this, [identity](RXTransportDirect& self, StreamSide side, StreamEvent event) {
            // Events of a connection already dropped are stale.
            if (self.streams_.get() != identity) return;
            if (side == StreamSide::Read) {
                self.readCallbackForStream(event);
            } else {
                self.writeCallbackForStream(event);
            }
        }));
    if (!streams->open()) {
        onReadError();
        RX_LOG("Failed to open read stream");
        return false;
    }
    return true;
}

void RXTransportDirect::doClose() {
    std::lock_guard lock(lock_);
    sendCall_.cancel();
    if (!streams_) return;
    // The frames the socket had not taken whole go out again, each from its first byte, on the
    // next connection: the peer sees every frame whole there, and none that it had whole before.
    forgetWrittenChunks();
    // The mark makes the next onSendedData() pass again = true, which leaves the reconnect
    // attempts unrefilled.
    for (auto& chunk : queueUnconfirmed_) chunk.sentBefore = true;
    // They go in front because they were queued earlier: unconfirmed A and B with C waiting go out
    // as A, B, C.
    queueSend_.insert(queueSend_.begin(), std::make_move_iterator(queueUnconfirmed_.begin()),
                      std::make_move_iterator(queueUnconfirmed_.end()));
    queueUnconfirmed_.clear();
    // The offset counts bytes given to the dropped pair; the next pair's count is compared from
    // zero.
    unconfirmedOffset_ = 0;
    dropUnwantedChunks();
    auto streams = std::move(streams_);
    streams_.reset();
    streams->setEventHandler(nullptr);
    streams->close();
    // The pair may be in the middle of reporting to us: let it go on a later turn.
    base::RunLoop::main().post([streams] {});
}

void RXTransportDirect::close() {
    {
        // Emptied before the base closes, because doClose() would otherwise put unconfirmed frames
        // back in the queue. Frames a listener queues during onTransportClosed are kept.
        std::lock_guard lock(lock_);
        queueSend_.clear();
        queueUnconfirmed_.clear();
    }
    RXTransport::close();
}

void RXTransportDirect::sendData(const std::uint8_t* bytes, std::size_t size, StillWanted wanted) {
    std::lock_guard lock(lock_);
    auto chunk = RXDirectMessage::directMessageWithData(bytes, size);
    // Asked later, just before a write or when the connection is dropped, not now.
    chunk.wanted = std::move(wanted);
    queueSend_.push_back(std::move(chunk));
    // The write poll would find the chunk within 0.05 s; an open stream takes it on the next turn.
    if (streams_ && streams_->writeStatus() == StreamStatus::Open) scheduleSend(0);
}

void RXTransportDirect::scheduleSend(double seconds) {
    sendCall_.schedule(seconds, base::bindWeak(this, &RXTransportDirect::sendDataToStream));
}

void RXTransportDirect::readCallbackForStream(StreamEvent event) {
    switch (event) {
        case StreamEvent::OpenCompleted:
            notifyOpened();
            keepAlive(true, socketRead(), kKeepAliveSeconds);
            break;
        case StreamEvent::HasBytesAvailable:
            readDataFromStream();
            break;
        case StreamEvent::ErrorOccurred:
            onReadError();
            break;
        case StreamEvent::EndEncountered:
            // The end of the read side closes for good and discards queued frames; the end of the
            // write side reconnects and keeps them while attempts remain.
            close();
            break;
        default:
            break;
    }
}

void RXTransportDirect::writeCallbackForStream(StreamEvent event) {
    switch (event) {
        case StreamEvent::OpenCompleted:
            notifyOpened();
            keepAlive(true, socketWrite(), kKeepAliveSeconds);
            break;
        case StreamEvent::HasSpaceAvailable:
            sendDataToStream();
            break;
        case StreamEvent::ErrorOccurred:
            onWriteError();
            break;
        case StreamEvent::EndEncountered:
            reconnect();
            break;
        default:
            break;
    }
}

void RXTransportDirect::notifyOpened() {
    // Both sides report OpenCompleted. The first report returns early if the other side is not
    // open yet, and openNotified_ keeps onOpened() to one call per connection.
    if (openNotified_ || !streams_) return;
    if (streams_->readStatus() != StreamStatus::Open ||
        streams_->writeStatus() != StreamStatus::Open)
        return;
    openNotified_ = true;
    onOpened();
}

void RXTransportDirect::readDataFromStream() {
    std::lock_guard lock(lock_);
    auto streams = streams_;
    if (!streams) return;
    std::size_t total = 0;
    long n = streams->read(bufferRead_.data(), bufferRead_.size());
    while (n > 0) {
        total += std::size_t(n);
        // Checked before reading again, so the loop does not ask for bytes that are not there.
        if (!streams->hasBytesAvailable()) break;
        // A full buffer grows by one step, so the next read has room.
        if (total >= bufferRead_.size()) bufferRead_.resize(bufferRead_.size() + kReadBufferSize);
        n = streams->read(bufferRead_.data() + total, bufferRead_.size() - total);
    }
    // Everything read goes out in one call. The pointer leads into bufferRead_, which the next
    // read overwrites, so listeners must copy what they keep.
    if (total > 0) onReceivedData(bufferRead_.data(), total);
    // Gives back the memory taken by a large burst.
    if (bufferRead_.size() > kReadBufferShrinkAbove) {
        bufferRead_.resize(kReadBufferSize);
        bufferRead_.shrink_to_fit();
    }
}

void RXTransportDirect::forgetWrittenChunks() {
    if (!streams_) return;
    // With offset 100, frames of 50 and 70 bytes and 160 written, the first ends at 150 and is
    // dropped; the second ends at 220 and stays whole.
    const std::uint64_t written = streams_->bytesWritten();
    while (!queueUnconfirmed_.empty() &&
           unconfirmedOffset_ + queueUnconfirmed_.front().data.size() <= written) {
        unconfirmedOffset_ += queueUnconfirmed_.front().data.size();
        queueUnconfirmed_.pop_front();
    }
}

void RXTransportDirect::dropUnwantedChunks() {
    // Only waiting frames are asked; those already given to the pair cannot be recalled.
    std::erase_if(queueSend_, [](const RXDirectMessage& chunk) { return !chunk.isWanted(); });
}

void RXTransportDirect::sendDataToStream() {
    std::lock_guard lock(lock_);
    forgetWrittenChunks();
    dropUnwantedChunks();
    // Tested before the stream's state, so a failed stream with nothing left to send raises no
    // error here. Polling goes on only while there is a pair.
    if (queueSend_.empty()) {
        if (streams_) scheduleSend(kWritePollInterval);
        return;
    }
    if (!streams_ || streams_->writeStatus() == StreamStatus::Error) {
        onWriteError();
        return;
    }
    // Everything queued leaves in one write (one TLS record as far as it fits); the pair keeps
    // what the socket does not take at once, so every frame leaves whole. The frames stay here
    // until the socket has taken them, for a reconnect to write again.
    std::string joined;
    for (const auto& chunk : queueSend_) joined.append(chunk.data.begin(), chunk.data.end());
    // Frames before this index were reported by an earlier write and must not be reported twice.
    const std::size_t first = queueUnconfirmed_.size();
    queueUnconfirmed_.insert(queueUnconfirmed_.end(), std::make_move_iterator(queueSend_.begin()),
                             std::make_move_iterator(queueSend_.end()));
    queueSend_.clear();
    // Copies, because a listener may close or reconnect during the loop below, which empties
    // queueUnconfirmed_.
    std::vector<std::pair<base::Data, bool>> sent;
    for (std::size_t i = first; i < queueUnconfirmed_.size(); ++i)
        sent.emplace_back(queueUnconfirmed_[i].data, queueUnconfirmed_[i].sentBefore);
    // Keeps the pair alive through the write and lets the loop notice that the connection was
    // replaced.
    auto streams = streams_;
    streams->send(std::move(joined));
    for (const auto& [data, again] : sent) {
        // Once the connection has changed, the remaining frames were requeued or discarded, so
        // they are not reported as sent on it.
        if (streams_ != streams) break;
        onSendedData(data.data(), data.size(), again);
    }
}

void RXTransportDirect::onReadError() {
    std::optional<base::Error> error;
    {
        std::lock_guard lock(lock_);
        // Copied out while the pair is still there, since onError() may drop it.
        if (streams_) error = streams_->streamError();
    }
    onError(error);
}

void RXTransportDirect::onWriteError() {
    // Both sides belong to one pair and share its error.
    onReadError();
}
