/*
 * Runs a plain or TLS client connection on the main loop and reports its progress to a handler.
 * open() resolves the host, connectTo() starts connecting, onFd() carries the connection through
 * the handshake, and opened() announces both sides. From then on fillReadBuffer() fills a buffer
 * that read() empties, while write() and send() supply an output buffer that flush() drains. A new
 * open() and each close() raise generation_, so posted work and code that has just called the
 * handler can tell that their connection is gone. Apart from the name lookup, the work stays on
 * the main thread.
 */
#include "platform/net/SocketStreamPair.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/base/LibCrypto.h"
#include "platform/base/Log.h"
#include "platform/base/Once.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/LibSsl.h"
#include "platform/net/NetworkSettings.h"
#include "platform/net/TrustStore.h"
#include "platform/net/URLError.h"

namespace net {

namespace {

using base::libcrypto;
using detail::libssl;

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kTlsRecordBytes = 16 * 1024;  // the most plain text one TLS record holds

SSL* asSsl(void* p) {
    return static_cast<SSL*>(p);
}

base::Error posixError(int code, const std::string& what) {
    return base::Error::withDescription(kPOSIXErrorDomain, code, what + ": " + std::strerror(code));
}

std::string sslErrorText() {
    const auto& crypto = libcrypto();
    unsigned long e = crypto.ERR_get_error();
    if (!e) return "TLS failure";
    char buf[256];
    crypto.ERR_error_string_n(e, buf, sizeof buf);
    crypto.ERR_clear_error();
    return buf;
}

// A write error that means the peer has closed or reset its end: the write side is over.
bool peerStoppedReading(int err) {
    return err == EPIPE || err == ECONNRESET;
}

// Brackets are not accepted: "::1" is numeric, "[::1]" is not. The answer decides both whether a
// lookup is needed and what the certificate is checked against.
bool isNumericAddress(const std::string& host) {
    in6_addr a6;
    in_addr a4;
    return inet_pton(AF_INET, host.c_str(), &a4) == 1 ||
           inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

}  // namespace

// The pair has to be owned by a shared_ptr: open(), onFd() and fail() take weak or shared pointers
// to it.
std::shared_ptr<SocketStreamPair> SocketStreamPair::create(std::string host, int port, bool tls) {
    BASE_DCHECK_MAIN_THREAD();
    base::RunLoop::main();  // the loop belongs to the thread that makes streams
    // OpenSSL writes to the socket with write(2): a peer that has gone must give EPIPE, not end
    // the process. Left alone when the application installed a handler of its own.
    static base::Once once;
    once([] {
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
    });
    return std::shared_ptr<SocketStreamPair>(new SocketStreamPair(std::move(host), port, tls));
}

SocketStreamPair::SocketStreamPair(std::string host, int port, bool tls)
    : host_(std::move(host)), port_(port), tls_(tls) {}

SocketStreamPair::~SocketStreamPair() {
    releaseConnection();
}

// Starts a new attempt from idle or after a failure; false means one is already under way or open.
// True says only that the attempt has begun: its outcome, a bad host or port included, arrives as
// an event. queue_ is not cleared here, so chunks passed to send() before opening go out once the
// connection opens.
bool SocketStreamPair::open() {
    BASE_DCHECK_MAIN_THREAD();
    if (phase_ != Phase::Idle && phase_ != Phase::Failed) return false;
    // The order matters: releaseConnection() resets opening_, so the new one is made after it. The
    // new generation_ makes tasks posted for the previous attempt do nothing.
    releaseConnection();
    opening_.emplace();
    ++generation_;
    error_.reset();
    inBuffer_.clear();
    inOffset_ = 0;
    outBuffer_.clear();
    tlsRetryLength_ = 0;
    bytesWritten_ = 0;
    readArmed_ = true;
    endPending_ = false;
    wantSpaceEvent_ = false;
    readStatus_ = writeStatus_ = StreamStatus::Opening;

    if (port_ <= 0 || port_ > 65535 || host_.empty()) {
        phase_ = Phase::Resolving;
        failLater(
            base::Error::withDescription(kStreamNetDBErrorDomain, EAI_NONAME, "Bad host or port"));
        return true;
    }
    // An override or a numeric host skips the lookup. host_ stays as it was, so TLS still checks
    // the certificate against the requested name, not the override's address.
    std::string address = NetworkSettings::resolvedAddress(host_, port_);
    if (address.empty() && isNumericAddress(host_)) address = host_;
    if (!address.empty()) {
        phase_ = Phase::Connecting;
        connectTo(address);
        return true;
    }
    // Name lookups block: they run on a thread of their own and come back to the main loop.
    phase_ = Phase::Resolving;
    // The thread gets copies and a weak pointer, because the pair may be closed or destroyed
    // during the lookup; the result is then dropped on the main loop.
    std::weak_ptr<SocketStreamPair> weak = weak_from_this();
    std::thread([weak, host = host_, generation = generation_] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* result = nullptr;
        int rc = getaddrinfo(host.c_str(), nullptr, &hints, &result);
        std::string address;
        if (rc == 0 && result) {
            char text[INET6_ADDRSTRLEN] = {};
            if (result->ai_family == AF_INET)
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, text,
                          sizeof text);
            else
                inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(result->ai_addr)->sin6_addr,
                          text, sizeof text);
            address = text;
        }
        if (result) freeaddrinfo(result);
        base::postToMain(base::bindWeak(weak, [generation, address, rc](SocketStreamPair& self) {
            if (!self.stillCurrent(generation) || self.phase_ != Phase::Resolving) return;
            if (address.empty()) {
                self.fail(base::Error::withDescription(
                    kStreamNetDBErrorDomain, rc ? rc : EAI_NONAME, "Cannot resolve " + self.host_));
                return;
            }
            self.phase_ = Phase::Connecting;
            self.connectTo(address);
        }));
    }).detach();
    return true;
}

void SocketStreamPair::connectTo(const std::string& address) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_INET;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(std::uint16_t(port_));
        length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        family = AF_INET6;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(std::uint16_t(port_));
        length = sizeof(sockaddr_in6);
    } else {
        failLater(base::Error::withDescription(kStreamNetDBErrorDomain, EAI_NONAME,
                                               "Bad address " + address));
        return;
    }
    fd_ = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        failLater(posixError(errno, "socket"));
        return;
    }
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The socket is non-blocking, so EINPROGRESS is the normal answer. The loop reports the socket
    // writable when the attempt ends, and onFd() then reads how it ended, also when connect
    // succeeded at once.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&storage), length) != 0 &&
        errno != EINPROGRESS) {
        failLater(posixError(errno, "connect to " + host_ + ":" + std::to_string(port_)));
        return;
    }
    setInterest(base::RunLoop::kWrite);
}

void SocketStreamPair::setInterest(unsigned events) {
    if (fd_ < 0) return;
    if (events == interest_ && (source_ != 0 || events == 0)) return;
    interest_ = events;
    auto& loop = base::RunLoop::main();
    // No source while nothing is wanted: a hung-up socket would otherwise wake the loop forever.
    if (events == 0) {
        if (source_) loop.removeFd(source_);
        source_ = 0;
        return;
    }
    if (source_) {
        loop.updateFd(source_, events);
        return;
    }
    source_ = loop.addFd(
        fd_, events,
        base::bindWeak(this, [generation = generation_](SocketStreamPair& self, unsigned fired) {
            if (self.stillCurrent(generation)) self.onFd(fired);
        }));
}

void SocketStreamPair::updateInterest() {
    if (phase_ != Phase::Open) return;
    // Reading is asked for only while armed, so a fast peer cannot fill memory when the reader is
    // slow. Writing needs something to send or a space event owed, because an idle socket is
    // nearly always writable and would keep waking the loop.
    unsigned events = 0;
    if (readArmed_ && readStatus_ == StreamStatus::Open) events |= base::RunLoop::kRead;
    if (writeStatus_ == StreamStatus::Open &&
        (!outBuffer_.empty() || !queue_.empty() || wantSpaceEvent_))
        events |= base::RunLoop::kWrite;
    // A TLS write that waits for the peer needs to hear when it can read.
    // SSL_want_read(s): SSL_want(s) == SSL_READING.
    if (tlsRetryLength_ && ssl_ && libssl().SSL_want(asSsl(ssl_)) == SSL_READING)
        events |= base::RunLoop::kRead;
    setInterest(events);
}

// Handlers called from here may close, reopen or release the pair. keep holds the object until the
// method returns, and the generation tests stop work on a connection that has been replaced.
void SocketStreamPair::onFd(unsigned events) {
    auto keep = shared_from_this();
    std::uint64_t generation = generation_;
    switch (phase_) {
        case Phase::Connecting: {
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) {
                fail(posixError(err, "connect to " + host_ + ":" + std::to_string(port_)));
                return;
            }
            if (!(events & base::RunLoop::kWrite)) return;
            if (tls_) {
                phase_ = Phase::Handshaking;
                handshake();
            } else {
                opened();
            }
            return;
        }
        case Phase::Handshaking:
            handshake();
            return;
        case Phase::Open:
            break;
        default:
            return;
    }

    // Errors and hang-ups go through the read path too: the read call then returns the remaining
    // bytes, the end or the error.
    if ((events & (base::RunLoop::kRead | base::RunLoop::kError | base::RunLoop::kHangUp)) &&
        readArmed_ && readStatus_ == StreamStatus::Open) {
        fillReadBuffer();
        if (!stillCurrent(generation) || phase_ != Phase::Open) return;
    }
    // A readable socket also leads to a flush, since a TLS write may have been waiting for bytes
    // from the peer.
    if (writeStatus_ == StreamStatus::Open &&
        (events & (base::RunLoop::kWrite | base::RunLoop::kRead))) {
        if (!flush()) return;
        pumpQueue();
        if (!stillCurrent(generation) || phase_ != Phase::Open) return;
        if (wantSpaceEvent_ && (events & base::RunLoop::kWrite) &&
            outBuffer_.size() < writeCapacity_ && queue_.empty() &&
            writeStatus_ == StreamStatus::Open) {
            // Cleared before the handler runs, because write() inside it sets the flag again. A
            // handler that writes nothing is not told of space again until a write() or a new
            // connection sets it.
            wantSpaceEvent_ = false;
            emit(StreamSide::Write, StreamEvent::HasSpaceAvailable);
            if (!stillCurrent(generation)) return;
        }
    }
    updateInterest();
}

// Called again for each loop event until SSL_connect finishes. The first call builds the SSL
// object; later calls find it in ssl_ and go on where OpenSSL stopped.
void SocketStreamPair::handshake() {
    const auto& tls = libssl();
    SSL* ssl = asSsl(ssl_);
    if (!ssl) {
        SSL_CTX* ctx = tls.SSL_CTX_new(tls.TLS_client_method());
        if (!ctx) {
            fail(base::Error::withDescription(kStreamSSLErrorDomain, kStreamSSLHandshakeFailed,
                                              sslErrorText()));
            return;
        }
        // SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION)
        tls.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
        tls.SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        // Read whatever the socket holds in one call rather than a header and a body per record.
        // SSL_CTX_set_read_ahead(ctx, 1)
        tls.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_READ_AHEAD, 1, nullptr);
        // The trusted certificates are parsed once per process, not per connection.
        if (X509_STORE* store = detail::trustStore(NetworkSettings::caFile())) {
            tls.SSL_CTX_set1_cert_store(ctx, store);
            base::libcrypto().X509_STORE_free(store);
        }
        ssl = tls.SSL_new(ctx);
        tls.SSL_CTX_free(ctx);  // the connection keeps its own reference
        if (!ssl) {
            fail(base::Error::withDescription(kStreamSSLErrorDomain, kStreamSSLHandshakeFailed,
                                              sslErrorText()));
            return;
        }
        // From here releaseConnection() frees the object. SSL_set_fd does not hand over the
        // descriptor, which is closed separately.
        ssl_ = ssl;
        tls.SSL_set_fd(ssl, fd_);
        // SSL_set_mode(ssl, mode)
        tls.SSL_ctrl(ssl, SSL_CTRL_MODE,
                     SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER, nullptr);
        // A peer that closes the socket without a TLS close message then counts as a normal end of
        // stream rather than an error.
        tls.SSL_set_options(ssl, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // An address is matched against the certificate's IP entries and sent without a server
        // name, since that TLS extension carries DNS names only.
        if (isNumericAddress(host_)) {
            libcrypto().X509_VERIFY_PARAM_set1_ip_asc(tls.SSL_get0_param(ssl), host_.c_str());
        } else {
            // SSL_set_tlsext_host_name(ssl, name)
            tls.SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                         const_cast<char*>(host_.c_str()));
            tls.SSL_set1_host(ssl, host_.c_str());
        }
    }
    // SSL_get_error also looks at the thread's error queue, so an entry left by earlier work would
    // be taken for a failure of this call.
    libcrypto().ERR_clear_error();
    int rc = tls.SSL_connect(ssl);
    if (rc == 1) {
        opened();
        return;
    }
    int e = tls.SSL_get_error(ssl, rc);
    if (e == SSL_ERROR_WANT_READ) {
        setInterest(base::RunLoop::kRead);
        return;
    }
    if (e == SSL_ERROR_WANT_WRITE) {
        setInterest(base::RunLoop::kWrite);
        return;
    }
    long verify = tls.SSL_get_verify_result(ssl);
    if (verify != X509_V_OK) {
        fail(base::Error::withDescription(kStreamSSLErrorDomain, kStreamSSLCertificateRefused,
                                          std::string("Certificate refused: ") +
                                              libcrypto().X509_verify_cert_error_string(verify)));
    } else {
        fail(base::Error::withDescription(kStreamSSLErrorDomain, kStreamSSLHandshakeFailed,
                                          "TLS handshake failed: " + sslErrorText()));
    }
}

void SocketStreamPair::opened() {
    opening_.reset();
    phase_ = Phase::Open;
    readStatus_ = writeStatus_ = StreamStatus::Open;
    wantSpaceEvent_ = true;
    std::uint64_t generation = generation_;
    emit(StreamSide::Read, StreamEvent::OpenCompleted);
    if (!stillCurrent(generation)) return;
    emit(StreamSide::Write, StreamEvent::OpenCompleted);
    if (!stillCurrent(generation)) return;
    pumpQueue();
    if (!stillCurrent(generation)) return;
    readBufferedLater();  // what the handshake read ahead
    updateInterest();
}

// Reads until the socket has nothing more, the stream ends or 256 KiB are waiting, then emits one
// event for the lot. It runs while readArmed_ is set, which is when the reader has emptied the
// buffer.
void SocketStreamPair::fillReadBuffer() {
    std::uint64_t generation = generation_;
    if (inOffset_ > 0 && inOffset_ == inBuffer_.size()) {
        inBuffer_.clear();
        inOffset_ = 0;
    }
    bool gotData = false;
    bool atEnd = false;
    char buf[kReadChunk];
    while (true) {
        long n;
        if (ssl_) {
            libcrypto().ERR_clear_error();
            // SSL_ERROR_SYSCALL with errno still 0 is taken below as the end of the stream, so an
            // old value must not remain.
            errno = 0;
            n = libssl().SSL_read(asSsl(ssl_), buf, sizeof buf);
            if (n <= 0) {
                int e = libssl().SSL_get_error(asSsl(ssl_), int(n));
                if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) break;
                if (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && errno == 0)) {
                    atEnd = true;
                    break;
                }
                if (e == SSL_ERROR_SYSCALL) {
                    fail(posixError(errno, "read"));
                } else {
                    fail(base::Error::withDescription(kStreamSSLErrorDomain,
                                                      kStreamSSLHandshakeFailed,
                                                      "TLS read failed: " + sslErrorText()));
                }
                return;
            }
        } else {
            n = ::recv(fd_, buf, sizeof buf, 0);
            if (n == 0) {
                atEnd = true;
                break;
            }
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                fail(posixError(errno, "read"));
                return;
            }
        }
        inBuffer_.append(buf, std::size_t(n));
        gotData = true;
        // Four full reads of 64 KiB reach this limit; what is left stays in the kernel or in
        // OpenSSL until read() arms reading again.
        if (inBuffer_.size() - inOffset_ >= 4 * kReadChunk) break;  // let the reader catch up
        // A short plain read means the socket is drained for now, which saves a call that would
        // give EAGAIN. A TLS read can be short just because a record ended, so it goes on.
        if (!ssl_ && std::size_t(n) < sizeof buf) break;
    }
    if (gotData) {
        // No further reading until read() empties the buffer. If the end came along with data,
        // endPending_ holds it back until that data has been read.
        readArmed_ = false;
        endPending_ = endPending_ || atEnd;
        emit(StreamSide::Read, StreamEvent::HasBytesAvailable);
        if (!stillCurrent(generation)) return;
    } else if (atEnd) {
        if (inOffset_ < inBuffer_.size()) {
            endPending_ = true;
        } else {
            readStatus_ = StreamStatus::AtEnd;
            emit(StreamSide::Read, StreamEvent::EndEncountered);
            if (!stillCurrent(generation)) return;
        }
    }
    updateInterest();
}

void SocketStreamPair::readBufferedLater() {
    // TLS may hold bytes (decrypted, or read ahead) that poll cannot see: look at them from the
    // loop.
    if (!ssl_ || !libssl().SSL_has_pending(asSsl(ssl_))) return;
    base::RunLoop::main().post(
        base::bindWeak(this, [generation = generation_](SocketStreamPair& self) {
            if (self.stillCurrent(generation) && self.phase_ == Phase::Open && self.readArmed_ &&
                self.readStatus_ == StreamStatus::Open)
                self.fillReadBuffer();
        }));
}

bool SocketStreamPair::hasBytesAvailable() const {
    BASE_DCHECK_MAIN_THREAD();
    return inOffset_ < inBuffer_.size() ||
           (ssl_ && phase_ == Phase::Open && libssl().SSL_pending(asSsl(ssl_)) > 0);
}

// Copies what is buffered and does not wait: 0 means nothing is there or the stream has ended, -1
// that it is not open, closed or failed. With 100 KiB buffered and room for 64 KiB, the first call
// returns 64 KiB and the second 36 KiB, which empties the buffer and arms reading again.
long SocketStreamPair::read(std::uint8_t* buffer, std::size_t maxLength) {
    BASE_DCHECK_MAIN_THREAD();
    if (readStatus_ == StreamStatus::Error || readStatus_ == StreamStatus::NotOpen ||
        readStatus_ == StreamStatus::Closed)
        return -1;
    std::size_t available = inBuffer_.size() - inOffset_;
    std::size_t n = std::min(available, maxLength);
    if (n > 0) {
        std::memcpy(buffer, inBuffer_.data() + inOffset_, n);
        inOffset_ += n;
    }
    if (inOffset_ >= inBuffer_.size()) {
        inBuffer_.clear();
        inOffset_ = 0;
        if (endPending_ && readStatus_ == StreamStatus::Open) {
            // The end is reported from the loop, after this read has returned.
            endPending_ = false;
            readStatus_ = StreamStatus::AtEnd;
            base::RunLoop::main().post(
                base::bindWeak(this, [generation = generation_](SocketStreamPair& self) {
                    if (self.stillCurrent(generation))
                        self.emit(StreamSide::Read, StreamEvent::EndEncountered);
                }));
        } else if (!readArmed_ && readStatus_ == StreamStatus::Open) {
            readArmed_ = true;
            readBufferedLater();
            updateInterest();
        }
    }
    return long(n);
}

bool SocketStreamPair::hasSpaceAvailable() const {
    BASE_DCHECK_MAIN_THREAD();
    return writeStatus_ == StreamStatus::Open && outBuffer_.size() < writeCapacity_;
}

// Takes as much as fits and returns that count; the rest stays with the caller. With a capacity of
// 100 and 70 bytes waiting, 50 bytes offered give 30, and a full buffer gives 0. HasSpaceAvailable
// follows when there is room again.
long SocketStreamPair::write(const std::uint8_t* data, std::size_t length) {
    BASE_DCHECK_MAIN_THREAD();
    if (writeStatus_ != StreamStatus::Open) return -1;
    std::size_t room = outBuffer_.size() < writeCapacity_ ? writeCapacity_ - outBuffer_.size() : 0;
    std::size_t n = std::min(room, length);
    outBuffer_.append(reinterpret_cast<const char*>(data), n);
    wantSpaceEvent_ = true;
    if (tlsRetryLength_ == 0) flush();  // a failure is reported from the loop
    updateInterest();
    return long(n);
}

void SocketStreamPair::send(std::string chunk) {
    BASE_DCHECK_MAIN_THREAD();
    if (chunk.empty()) return;
    queue_.push_back(std::move(chunk));
    if (writeStatus_ == StreamStatus::Open) {
        pumpQueue();
        updateInterest();
    }
}

std::size_t SocketStreamPair::pendingBytes() const {
    BASE_DCHECK_MAIN_THREAD();
    std::size_t n = outBuffer_.size();
    for (const auto& c : queue_) n += c.size();
    return n;
}

void SocketStreamPair::pumpQueue() {
    while (!queue_.empty() && writeStatus_ == StreamStatus::Open &&
           outBuffer_.size() < writeCapacity_) {
        std::string& front = queue_.front();
        // At least one byte moves each round: the loop condition leaves room and send() keeps
        // empty chunks out of the queue. With 30 bytes of room, a 50-byte chunk leaves its last 20
        // in the queue.
        std::size_t n = std::min(writeCapacity_ - outBuffer_.size(), front.size());
        outBuffer_.append(front, 0, n);
        front.erase(0, n);
        if (front.empty()) queue_.pop_front();
        if (tlsRetryLength_ == 0 && !flush()) return;
        if (outBuffer_.size() >= writeCapacity_) break;
    }
}

// True means the write side still works, even if bytes remain because the socket is full. False
// means it ended or failed; the event for that is posted, since write() may be the caller.
bool SocketStreamPair::flush() {
    while (!outBuffer_.empty()) {
        long n;
        if (ssl_) {
            // After a "want" OpenSSL needs the same length again; the buffer itself may move.
            // One record a call: a call that goes on to a second record after finishing a
            // pending one reports neither when the second cannot be written, so the count of
            // bytes taken would fall behind what the peer may already have read.
            std::size_t length = tlsRetryLength_
                                     ? tlsRetryLength_
                                     : std::min<std::size_t>(outBuffer_.size(), kTlsRecordBytes);
            libcrypto().ERR_clear_error();
            errno = 0;
            n = libssl().SSL_write(asSsl(ssl_), outBuffer_.data(), int(length));
            if (n <= 0) {
                int e = libssl().SSL_get_error(asSsl(ssl_), int(n));
                if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
                    // The bytes stay at the front of outBuffer_ and later ones are appended behind
                    // them, so the retry offers the same data with the same length. An append may
                    // move the buffer, which SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER permits.
                    tlsRetryLength_ = length;
                    return true;
                }
                int err = errno ? errno : EPIPE;
                if (e == SSL_ERROR_ZERO_RETURN ||
                    (e == SSL_ERROR_SYSCALL && peerStoppedReading(err))) {
                    endWriteSide();
                    return false;
                }
                base::Error error = e == SSL_ERROR_SYSCALL
                                        ? posixError(err, "write")
                                        : base::Error::withDescription(
                                              kStreamSSLErrorDomain, kStreamSSLHandshakeFailed,
                                              "TLS write failed: " + sslErrorText());
                // Set now so that write() returns -1 from here on, though fail() and its events
                // come later from the loop.
                writeStatus_ = StreamStatus::Error;
                failLater(std::move(error));
                return false;
            }
            tlsRetryLength_ = 0;
        } else {
            n = ::send(fd_, outBuffer_.data(), outBuffer_.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
                if (peerStoppedReading(errno)) {
                    endWriteSide();
                    return false;
                }
                writeStatus_ = StreamStatus::Error;
                failLater(posixError(errno, "write"));
                return false;
            }
        }
        // Partial writes are normal: the loop goes on with what remains. Over TLS, 40 KiB leave in
        // calls of 16, 16 and 8 KiB if none is cut short.
        outBuffer_.erase(0, std::size_t(n));
        bytesWritten_ += std::uint64_t(n);
    }
    return true;
}

// Ends writing alone: unsent bytes are dropped, while the read side stays open so that what the
// peer sent before leaving can still be read.
void SocketStreamPair::endWriteSide() {
    writeStatus_ = StreamStatus::AtEnd;
    outBuffer_.clear();
    queue_.clear();
    tlsRetryLength_ = 0;
    wantSpaceEvent_ = false;
    // Reported from the loop: the writer may be in the middle of a call.
    base::RunLoop::main().post(
        base::bindWeak(this, [generation = generation_](SocketStreamPair& self) {
            if (self.stillCurrent(generation) && self.writeStatus_ == StreamStatus::AtEnd)
                self.emit(StreamSide::Write, StreamEvent::EndEncountered);
        }));
}

// For failures found while a caller such as open() or write() is still on the stack: the handler
// runs after it has returned, and not at all if the connection has been closed or replaced by
// then.
void SocketStreamPair::failLater(base::Error error) {
    base::RunLoop::main().post(base::bindWeak(
        this, [generation = generation_, error = std::move(error)](SocketStreamPair& self) {
            if (self.stillCurrent(generation)) self.fail(error);
        }));
}

void SocketStreamPair::fail(base::Error error) {
    if (phase_ == Phase::Failed) return;
    LOG_DEBUG("stream to {}:{} failed: {}", host_, port_, error.description());
    auto keep = shared_from_this();
    error_ = std::move(error);
    phase_ = Phase::Failed;
    // A reader that has already reached the end is not told of the error; the writer is.
    bool readWasLive = readStatus_ != StreamStatus::AtEnd;
    readStatus_ = writeStatus_ = StreamStatus::Error;
    // Released before the events, so a handler may call open() again at once; the generation test
    // then keeps the old error from the new connection's write side.
    releaseConnection();
    std::uint64_t generation = generation_;
    if (readWasLive) emit(StreamSide::Read, StreamEvent::ErrorOccurred);
    if (!stillCurrent(generation)) return;
    emit(StreamSide::Write, StreamEvent::ErrorOccurred);
}

void SocketStreamPair::emit(StreamSide side, StreamEvent event) {
    if (!handler_) return;
    auto handler = handler_;  // the handler may replace itself or close the pair
    handler(side, event);
}

// Can run repeatedly, as each handle is reset after its release. The loop source goes first, so
// that the loop does not watch a descriptor number the system may give to another file.
void SocketStreamPair::releaseConnection() {
    opening_.reset();
    if (source_) base::RunLoop::main().removeFd(source_);
    source_ = 0;
    interest_ = 0;
    if (ssl_) {
        libssl().SSL_free(asSsl(ssl_));
        ssl_ = nullptr;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Emits nothing. The new generation_ silences events still posted, and code in the middle of a
// handler call stops at its next check. A side that is NotOpen stays so.
void SocketStreamPair::close() {
    BASE_DCHECK_MAIN_THREAD();
    ++generation_;
    releaseConnection();
    phase_ = Phase::Idle;
    if (readStatus_ != StreamStatus::NotOpen) readStatus_ = StreamStatus::Closed;
    if (writeStatus_ != StreamStatus::NotOpen) writeStatus_ = StreamStatus::Closed;
    inBuffer_.clear();
    inOffset_ = 0;
    outBuffer_.clear();
    queue_.clear();
    tlsRetryLength_ = 0;
}

// Needs an existing socket, and a reopened pair gets a new one, so the options have to be set
// again after each open().
bool SocketStreamPair::setKeepAlive(bool on, int timeoutSeconds) {
    BASE_DCHECK_MAIN_THREAD();
    if (fd_ < 0) return false;
    int flag = on ? 1 : 0;
    bool ok = setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &flag, sizeof flag) == 0;
    if (on && timeoutSeconds > 0) {
        timeval tv{timeoutSeconds, 0};
        // Each call stands to the left of && ok, so it is made even after an earlier one failed.
        ok = setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 && ok;
        ok = setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 && ok;
        ok = setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &timeoutSeconds, sizeof timeoutSeconds) ==
                 0 &&
             ok;
    }
    return ok;
}

}  // namespace net
