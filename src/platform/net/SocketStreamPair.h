#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/WorkInFlight.h"

namespace net {

enum class StreamEvent {
    OpenCompleted,
    HasBytesAvailable,
    HasSpaceAvailable,
    ErrorOccurred,
    EndEncountered
};
enum class StreamSide { Read, Write };
enum class StreamStatus { NotOpen, Opening, Open, AtEnd, Closed, Error };

constexpr const char* kStreamNetDBErrorDomain = "kCFStreamErrorDomainNetDB";

// A read and a write stream over one TCP connection, plain or TLS (1.2 or later, chain and host
// name verified against NetworkSettings::caFile() or the system store), scheduled on the main
// run loop. Events arrive per side on the main thread:
//   both sides: OpenCompleted, then ErrorOccurred as it happens;
//   read side:  HasBytesAvailable once per arrival, again after the reader has drained it;
//               EndEncountered when the peer has finished sending and everything was read;
//   write side: HasSpaceAvailable once after opening and once after each write when more fits;
//               EndEncountered when a write finds that the peer takes no more bytes (it closed
//               or reset the connection); what was still queued is dropped.
// Writes are buffered up to a limit and may be partial: write() returns how much it took, and the
// rest of the buffer goes out as the socket accepts it. Main thread only.
class SocketStreamPair : public std::enable_shared_from_this<SocketStreamPair> {
  public:
    using EventHandler = std::function<void(StreamSide side, StreamEvent event)>;
    static constexpr std::size_t kDefaultWriteBufferSize = 64 * 1024;

    static std::shared_ptr<SocketStreamPair> create(std::string host, int port, bool tls);
    ~SocketStreamPair();

    void setEventHandler(EventHandler handler) { handler_ = std::move(handler); }
    void setWriteBufferSize(std::size_t bytes) { writeCapacity_ = bytes ? bytes : 1; }

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    bool isTLS() const { return tls_; }

    // Starts connecting (again, after close()); false when already opening or open.
    bool open();
    // Drops the connection. No event follows; open() may be called again.
    void close();

    StreamStatus readStatus() const { return readStatus_; }
    StreamStatus writeStatus() const { return writeStatus_; }
    const std::optional<base::Error>& streamError() const { return error_; }

    bool hasBytesAvailable() const;
    // Bytes read (> 0); 0 when nothing is there now (see readStatus() for the end); -1 on error.
    long read(std::uint8_t* buffer, std::size_t maxLength);

    bool hasSpaceAvailable() const;
    // Bytes taken (may be fewer than `length`, 0 when the buffer is full); -1 when not writable.
    long write(const std::uint8_t* data, std::size_t length);
    // Queues a whole chunk and writes it as space allows, after what is queued before it.
    void send(std::string chunk);
    std::size_t pendingBytes() const;  // queued and buffered, not yet on the socket
    // Bytes the socket has taken since open(); what was handed over beyond them never left.
    std::uint64_t bytesWritten() const { return bytesWritten_; }

    // The socket, -1 when there is none.
    int socket() const { return fd_; }
    // SO_KEEPALIVE; when on, also the receive and send time-outs and the keep-alive idle time.
    bool setKeepAlive(bool on, int timeoutSeconds);

  private:
    SocketStreamPair(std::string host, int port, bool tls);
    enum class Phase { Idle, Resolving, Connecting, Handshaking, Open, Failed };

    void connectTo(const std::string& address);
    void onFd(unsigned events);
    void handshake();
    void opened();
    void fillReadBuffer();
    void readBufferedLater();
    bool flush();  // false on a write error (reported from the loop)
    void pumpQueue();
    void fail(base::Error error);
    void failLater(base::Error error);
    void endWriteSide();
    void setInterest(unsigned events);
    void updateInterest();
    void emit(StreamSide side, StreamEvent event);
    void releaseConnection();
    bool stillCurrent(std::uint64_t generation) const { return generation == generation_; }

    std::string host_;
    int port_ = 0;
    bool tls_ = false;
    EventHandler handler_;

    Phase phase_ = Phase::Idle;
    StreamStatus readStatus_ = StreamStatus::NotOpen;
    StreamStatus writeStatus_ = StreamStatus::NotOpen;
    std::optional<base::Error> error_;
    std::uint64_t generation_ = 0;
    std::optional<base::WorkInFlight> opening_;  // from open() until open or failed

    int fd_ = -1;
    void* ssl_ = nullptr;  // SSL*, kept out of this header
    std::uint64_t source_ = 0;
    unsigned interest_ = 0;

    std::string inBuffer_;
    std::size_t inOffset_ = 0;
    bool readArmed_ = true;
    bool endPending_ = false;

    std::string outBuffer_;
    std::size_t writeCapacity_ = kDefaultWriteBufferSize;
    std::size_t tlsRetryLength_ = 0;
    std::uint64_t bytesWritten_ = 0;
    bool wantSpaceEvent_ = false;
    std::deque<std::string> queue_;
};

}  // namespace net
