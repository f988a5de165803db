/*
 * Runs a scripted server at the byte level: one thread accepts, and each connection gets its own
 * thread that plays a copy of the script and then records input until it ends. The script steps
 * are plain values built by the factory functions and interpreted in serve. Recorded data and
 * flags are shared with the test's thread through one mutex, which is not held during socket
 * reads, writes or waits. Connections stay in the list after they end, so their records can be
 * read even after a stop.
 */
#include "toolkit/RawPeer.h"

#include "toolkit/PeerSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

namespace peers {

RawAction RawAction::send(std::string data, std::size_t pieces, double pauseSeconds) {
    RawAction a;
    a.kind = Kind::Send;
    a.data = std::move(data);
    // serve divides by this, so zero becomes one.
    a.pieces = std::max<std::size_t>(pieces, 1);
    a.seconds = pauseSeconds;
    return a;
}

RawAction RawAction::delay(double seconds) {
    RawAction a;
    a.kind = Kind::Delay;
    a.seconds = seconds;
    return a;
}

RawAction RawAction::readBytes(std::size_t count, double timeoutSeconds) {
    RawAction a;
    a.kind = Kind::ReadBytes;
    a.count = count;
    a.seconds = timeoutSeconds;
    return a;
}

RawAction RawAction::halfClose() {
    RawAction a;
    a.kind = Kind::HalfClose;
    return a;
}

RawAction RawAction::reset() {
    RawAction a;
    a.kind = Kind::Reset;
    return a;
}

RawAction RawAction::close() {
    RawAction a;
    a.kind = Kind::Close;
    return a;
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMaxWait = kPeerMaxWait;

// State of one accepted connection. The serving thread writes the records and flags while a test
// may read them, so both sides hold Impl::mutex. It is kept by shared_ptr, so its address stays
// put as the list grows.
struct Connection {
    int fd = -1;
    SSL* ssl = nullptr;
    std::string received;
    std::vector<std::size_t> chunks;
    bool clientClosed = false;
    bool handshakeFailed = false;
    bool scriptFinished = false;
    bool closed = false;  // we closed or reset it
    std::thread thread;
};

}  // namespace

struct RawPeer::Impl {
    int listenFd = -1;
    int port = 0;
    SSL_CTX* ctx = nullptr;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    mutable std::mutex mutex;
    std::vector<RawAction> script;
    bool echo = false;
    std::vector<std::shared_ptr<Connection>> connections;

    ~Impl() {
        if (ctx) SSL_CTX_free(ctx);
    }

    void sleepFor(double seconds) { sleepUnlessStopping(seconds, stopping); }

    // Waits for input for up to `seconds`; false on time-out or stop.
    bool waitReadable(Connection& c, double seconds) {
        // Bytes already decrypted inside the TLS session no longer show on the socket, so poll
        // alone would wait for data that is here.
        if (c.ssl && SSL_pending(c.ssl) > 0) return true;
        auto end = Clock::now() + std::chrono::duration<double>(std::min(seconds, kMaxWait));
        while (!stopping && Clock::now() < end) {
            pollfd p{c.fd, POLLIN, 0};
            // Slices of 20 ms let a stop be noticed soon. Hang-ups and errors also count as
            // readable; the read that follows reports them.
            int r = ::poll(&p, 1, 20);
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
        return false;
    }

    // Reads once and records; false at end of stream or on error.
    bool readOnce(Connection& c) {
        char buf[65536];
        long n;
        if (c.ssl) {
            n = SSL_read(c.ssl, buf, sizeof buf);
        } else {
            n = ::recv(c.fd, buf, sizeof buf, 0);
        }
        if (n <= 0) {
            // Nothing arrived within the receive time-out, or a signal interrupted the call. The
            // connection is still good, so true does not mean that bytes were recorded.
            if (!c.ssl && n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
            if (c.ssl) {
                int e = SSL_get_error(c.ssl, int(n));
                if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return true;
            }
            std::lock_guard lock(mutex);
            c.clientClosed = true;
            return false;
        }
        std::string_view got(buf, size_t(n));
        bool doEcho;
        {
            std::lock_guard lock(mutex);
            c.received.append(got);
            c.chunks.push_back(size_t(n));
            // Only input read after the script is echoed; what a ReadBytes step took in is not
            // sent back later. The write waits until the lock is released, since it can block for
            // seconds.
            doEcho = echo && c.scriptFinished;
        }
        if (doEcho) writeAll(c, got);
        return true;
    }

    bool writeAll(Connection& c, std::string_view data) {
        return writeAllTo(c.fd, c.ssl, data, stopping);
    }

    std::size_t receivedCount(Connection& c) {
        std::lock_guard lock(mutex);
        return c.received.size();
    }

    // Closes the socket now (with the linger set by a reset, that sends RST).
    void closeConnection(Connection& c) {
        // The lock pairs with stopPeer, which checks fd and shuts it down under the same mutex, so
        // it cannot hit a number the system has since given to another file. A second call finds
        // null and -1 and does nothing.
        std::lock_guard lock(mutex);
        if (c.ssl) {
            SSL_free(c.ssl);
            c.ssl = nullptr;
        }
        if (c.fd >= 0) ::close(c.fd);
        c.fd = -1;
    }

    void serve(std::shared_ptr<Connection> c, std::vector<RawAction> steps) {
        timeval tv{10, 0};
        setsockopt(c->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(c->fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        int one = 1;
        // Without this, small pieces could be held back and merged into one segment.
        setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (ctx) {
            c->ssl = SSL_new(ctx);
            SSL_set_fd(c->ssl, c->fd);
            if (SSL_accept(c->ssl) != 1) {
                // The script is not played, but scriptFinished is set all the same, so a test
                // waiting for it does not wait in vain.
                std::lock_guard lock(mutex);
                c->handshakeFailed = true;
                c->scriptFinished = true;
                return;
            }
        }
        bool open = true;
        for (const auto& step : steps) {
            if (stopping || !open) break;
            switch (step.kind) {
                case RawAction::Kind::Send: {
                    // Rounds up: 10 bytes in 4 pieces gives (10 + 3) / 4 = 3, so writes of 3, 3, 3
                    // and 1. It can also mean fewer writes than asked: 5 bytes in 4 pieces go as
                    // 2, 2 and 1.
                    std::size_t piece = (step.data.size() + step.pieces - 1) / step.pieces;
                    for (std::size_t off = 0; off < step.data.size() && !stopping; off += piece) {
                        if (off > 0 && step.seconds > 0) sleepFor(step.seconds);
                        if (!writeAll(*c, std::string_view(step.data).substr(off, piece))) break;
                    }
                    break;
                }
                case RawAction::Kind::Delay:
                    sleepFor(step.seconds);
                    break;
                case RawAction::Kind::ReadBytes: {
                    auto end = Clock::now() +
                               std::chrono::duration<double>(std::min(step.seconds, kMaxWait));
                    // The count is a total since the connection began: if an earlier step took in
                    // 10 bytes, a step for 15 waits for 5 more and one for 8 ends at once.
                    while (!stopping && receivedCount(*c) < step.count && Clock::now() < end) {
                        double left = std::chrono::duration<double>(end - Clock::now()).count();
                        if (!waitReadable(*c, left)) break;
                        if (!readOnce(*c)) break;
                    }
                    break;
                }
                case RawAction::Kind::HalfClose:
                    if (c->ssl) SSL_shutdown(c->ssl);
                    ::shutdown(c->fd, SHUT_WR);
                    break;
                case RawAction::Kind::Reset: {
                    // Linger on with zero seconds makes the later close drop unsent data. No
                    // close_notify is sent here, so a TLS client sees an abrupt end too.
                    linger l{1, 0};
                    setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                    open = false;
                    break;
                }
                case RawAction::Kind::Close:
                    if (c->ssl) SSL_shutdown(c->ssl);
                    open = false;
                    break;
            }
        }
        {
            std::lock_guard lock(mutex);
            c->scriptFinished = true;
            if (!open) c->closed = true;
        }
        if (!open) {
            closeConnection(*c);
            return;
        }
        bool clientClosed;
        {
            std::lock_guard lock(mutex);
            clientClosed = c->clientClosed;
        }
        while (!stopping && !clientClosed) {
            if (!waitReadable(*c, 0.05)) continue;
            if (!readOnce(*c)) break;
        }
    }

    void acceptLoop() {
        while (!stopping) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) continue;
            auto c = std::make_shared<Connection>();
            c->fd = fd;
            std::vector<RawAction> steps;
            {
                std::lock_guard lock(mutex);
                // Copied, so setScript leaves running scripts alone. Listing the connection before
                // its thread starts makes indexes follow the order of acceptance.
                steps = script;
                connections.push_back(c);
            }
            // Assigned without the lock: stopPeer joins the accept thread before it looks at any
            // connection's thread.
            c->thread = std::thread([this, c, steps] { serve(c, steps); });
        }
    }
};

RawPeer::RawPeer() : impl_(std::make_shared<Impl>()) {}

// Listens and starts accepting; `ctx` (owned from here on) makes it a TLS peer.
static bool launch(RawPeer::Impl* impl, SSL_CTX* ctx, std::vector<RawAction> script) {
    std::signal(SIGPIPE, SIG_IGN);  // a client that has gone gives EPIPE, not the end of the test
    // Context and script are stored before the accept thread exists, so no lock is needed. After a
    // failed listen, ~Impl frees the context when the caller drops the peer.
    impl->ctx = ctx;
    impl->script = std::move(script);
    impl->listenFd = listenOnLoopback(impl->port);
    if (impl->listenFd < 0) {
        std::fprintf(stderr, "raw peer: cannot listen\n");
        return false;
    }
    impl->acceptThread = std::thread([impl] { impl->acceptLoop(); });
    return true;
}

std::unique_ptr<RawPeer> RawPeer::startTcp(std::vector<RawAction> script) {
    std::unique_ptr<RawPeer> peer(new RawPeer);
    if (!launch(peer->impl_.get(), nullptr, std::move(script))) return nullptr;
    return peer;
}

std::unique_ptr<RawPeer> RawPeer::startTls(const Certificate& certificate,
                                           std::vector<RawAction> script) {
    SSL_CTX* ctx = newServerTlsContext(certificate, "raw peer");
    if (!ctx) return nullptr;
    std::unique_ptr<RawPeer> peer(new RawPeer);
    if (!launch(peer->impl_.get(), ctx, std::move(script))) return nullptr;
    return peer;
}

RawPeer::~RawPeer() {
    stop();
}

void RawPeer::setScript(std::vector<RawAction> script) {
    std::lock_guard lock(impl_->mutex);
    impl_->script = std::move(script);
}

void RawPeer::setEcho(bool echo) {
    std::lock_guard lock(impl_->mutex);
    impl_->echo = echo;
}

int RawPeer::port() const {
    return impl_->port;
}

std::size_t RawPeer::connectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections.size();
}

// The whole body of each getter: copies the field out while the lock is held. An index with no
// connection yet gives the fallback, so received(0) is empty before the first client.
#define RAW_PEER_FIELD(expr, fallback)                            \
    std::lock_guard lock(impl_->mutex);                           \
    if (connection >= impl_->connections.size()) return fallback; \
    const Connection& c = *impl_->connections[connection];        \
    return expr;

std::string RawPeer::received(std::size_t connection) const {RAW_PEER_FIELD(
    c.received,
    std::string())} std::vector<std::size_t> RawPeer::receivedChunkSizes(std::size_t connection)
    const {
    RAW_PEER_FIELD(c.chunks, std::vector<std::size_t>())
}
bool RawPeer::clientClosed(std::size_t connection) const {
    RAW_PEER_FIELD(c.clientClosed, false)
}
bool RawPeer::handshakeFailed(std::size_t connection) const {
    RAW_PEER_FIELD(c.handshakeFailed, false)
}
bool RawPeer::scriptFinished(std::size_t connection) const {
    RAW_PEER_FIELD(c.scriptFinished, false)
}

#undef RAW_PEER_FIELD

void RawPeer::stop() {
    // Only the first call does the work, so an explicit stop can be followed by the destructor.
    if (impl_) peers::stopPeer(*impl_);
}

}  // namespace peers
