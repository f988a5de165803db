/*
 * Runs a scriptable server on the loopback interface that speaks length-prefixed protobuf
 * envelopes over plain TCP or TLS. An accept thread gives each connection a thread, which reads
 * bytes, cuts them into frames, records each frame, and then answers those that parse from a
 * queued, standing or built-in reply, with the scripted fault applied. The controlling thread and
 * the connection threads meet in Impl, whose mutex is released before writing, sleeping or calling
 * the observer. A reply is looked up when its request is answered, so a script has to be set
 * before the client sends.
 */
#include "crm/CrmPeer.h"

#include "toolkit/PeerSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "crm/wire/RXDeflate.h"
#include "crm/wire/proto/CRM_protocol.pb.h"
#include "platform/base/Json.h"

namespace api = com::nevoria::crm::server::core::api2;

namespace peers {

namespace {

// 16 MiB. A header can declare far more than that, so a longer frame ends the connection instead
// of being gathered in memory.
constexpr std::size_t kMaxFrame = 16u << 20;

// How much a connection reads, and what it does then.
struct ReadLimit {
    std::size_t bytes = 0;
    bool stall = false;  // read no more and wait for the client to close, rather than reset
};

// Shared by the list in Impl and the thread that serves it. Other threads read `received` and
// `clientClosed`, so those two are touched under Impl's mutex; `index` and `readLimit` are set
// before the thread starts.
struct Connection {
    std::size_t index = 0;
    int fd = -1;
    SSL* ssl = nullptr;
    std::string received;
    std::optional<ReadLimit> readLimit;
    bool clientClosed = false;
    std::thread thread;
};

// Puts the envelope's size in front as a varint, seven bits a byte, lowest first, with the top bit
// set on each byte but the last. A size of 300 becomes AC 02; an empty envelope becomes the single
// byte 00.
std::string frameOf(const std::string& envelope) {
    std::string out;
    std::uint32_t n = std::uint32_t(envelope.size());
    while (n >= 0x80) {
        out += char(n | 0x80);
        n >>= 7;
    }
    out += char(n);
    return out + envelope;
}

}  // namespace

// Listening socket, port and TLS context are set before the accept thread starts, and `stopping`
// is atomic, so those need no lock. The state declared after `mutex` is guarded by it.
struct CrmPeer::Impl {
    int listenFd = -1;
    int port = 0;
    SSL_CTX* ctx = nullptr;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    // Mutable because the const getters lock it too.
    mutable std::mutex mutex;
    std::map<std::uint32_t, CrmReply> replies;
    std::map<std::uint32_t, std::deque<CrmReply>> queuedReplies;
    std::function<void(const std::string&)> observer;
    bool pairReplies = false;
    // Taken by the next connection accepted and then cleared, whereas everyReadLimit stays and
    // applies when this one is unset.
    std::optional<ReadLimit> nextReadLimit;
    std::optional<ReadLimit> everyReadLimit;
    bool recording = true;
    // Added to frames.size() by frameCount(), so the count runs on while recording is off.
    std::size_t unrecordedFrames = 0;
    std::string heldReply;        // a reply waiting for its pair
    std::deque<CrmFrame> frames;  // grows in place: a long run never moves what it holds
    // A connection's place here is the number that received() and clientClosed() take; closing a
    // connection leaves its entry in place, so the numbers stay valid.
    std::vector<std::shared_ptr<Connection>> connections;
    int sessions = 0;

    ~Impl() {
        if (ctx) SSL_CTX_free(ctx);
    }

    void sleepFor(double seconds) { sleepUnlessStopping(seconds, stopping); }

    bool writeAll(Connection& c, std::string_view data) {
        return writeAllTo(c.fd, c.ssl, data, stopping);
    }

    // Writes the replies gathered so far (one write for all the frames of one read).
    bool flush(Connection& c, std::string& out) {
        // Nothing gathered counts as success, so callers can flush without checking first. After a
        // write the buffer is emptied even on failure, and no bytes are offered twice.
        if (out.empty()) return true;
        bool ok = writeAll(c, out);
        out.clear();
        return ok;
    }

    // Picks the reply in order: the oldest queued one, which is used up, then the standing one,
    // then a plain 200 or 404. It must run once per request, since each call may consume a queued
    // reply.
    CrmReply replyFor(std::uint32_t action) {
        std::lock_guard lock(mutex);
        // A drained queue stays in the map, so finding the action is not enough.
        if (auto q = queuedReplies.find(action); q != queuedReplies.end() && !q->second.empty()) {
            CrmReply next = std::move(q->second.front());
            q->second.pop_front();
            return next;
        }
        auto it = replies.find(action);
        if (it != replies.end()) return it->second;
        CrmReply reply;
        // Known actions keep the default status 200: 1000012 is answered with 200, 1000016 with
        // 404. A scripted action returns earlier and never gets here.
        if (!(action == 0 || (action >= 1000010 && action <= 1000015) || action == 2000001 ||
              action == 2000002)) {
            reply.status = 404;
            reply.statusString = "Unknown action";
        }
        return reply;
    }

    // Sign-ups and logins share one counter across all connections, so no session id repeats: a
    // first sign-up gets customer-1 and session-1, a login after it session-2.
    std::string sessionPayload(std::uint32_t action) {
        int n;
        {
            std::lock_guard lock(mutex);
            n = ++sessions;
        }
        if (action == crm_action::kSignUp) {
            api::SignUpResponse r;
            r.set_customer_id("customer-" + std::to_string(n));
            r.set_session_id("session-" + std::to_string(n));
            return r.SerializeAsString();
        }
        api::LoginResponse r;
        r.set_session_id("session-" + std::to_string(n));
        return r.SerializeAsString();
    }

    // Answers one request, adding plain replies to `out`; what a fault does on the wire (a
    // pause, a split, a close) first writes what `out` holds. False when the connection should
    // end.
    bool answer(Connection& c, const api::Message& request, std::string& out) {
        std::uint32_t action = request.action();
        CrmReply script = replyFor(action);
        if (script.delaySeconds > 0) {
            // Replies gathered before this one go out now, or they would be late as well. The
            // pause holds this connection's thread, so its later requests wait too, while other
            // connections go on.
            if (!flush(c, out)) return false;
            sleepFor(script.delaySeconds);
        }
        switch (script.fault) {
            case CrmReply::Fault::NeverAnswer:
                return true;
            case CrmReply::Fault::HalfClose:
                if (!flush(c, out)) return false;
                // With TLS the close_notify has to leave before the sending side is shut.
                // Returning true keeps the reading going, so later requests are still recorded.
                if (c.ssl) SSL_shutdown(c.ssl);
                ::shutdown(c.fd, SHUT_WR);
                return true;
            case CrmReply::Fault::Reset: {
                flush(c, out);
                // Linger on with zero seconds makes the coming close() send RST instead of an
                // orderly FIN. The close itself happens in serve(), once false has travelled up
                // through cutFrames().
                linger l{1, 0};
                setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                return false;
            }
            case CrmReply::Fault::Garbage:
                out.append("\x05\xff\xff\xff\xff\xff", 6);
                return flush(c, out);
            default:
                break;
        }
        api::Message reply;
        reply.set_action(action);
        // A request without a correlation id gets a reply without one, whatever the fault.
        if (script.fault != CrmReply::Fault::NoCorrelationId && request.has_correlation_id()) {
            reply.set_correlation_id(request.correlation_id());
        }
        reply.set_status(script.status);
        if (!script.statusString.empty()) reply.set_status_string(script.statusString);
        std::string payload;
        // A scripted payload wins even when it is an empty string; sign-up and login get fresh ids
        // on each call, and the rest get the fixed defaults.
        if (script.payload) {
            payload = *script.payload;
        } else if (action == crm_action::kSignUp || action == crm_action::kLogin) {
            payload = sessionPayload(action);
        } else {
            payload = defaultPayload(action);
        }
        // Offers and attributes are compressed unless the script says otherwise; for other actions
        // the script has to ask for it.
        bool compress = script.compress.value_or(action == crm_action::kGetUserOffers ||
                                                 action == crm_action::kGetUserAttributes);
        if (script.fault == CrmReply::Fault::CorruptDeflate) {
            reply.set_compressed(true);
            // Takes the place of the real payload, so this fault also works on actions that have
            // none.
            reply.set_payload("\xff\xfe not deflate data");
        } else if (!payload.empty() || script.payload) {
            if (compress) {
                auto packed = RXDeflate::dataWithDeflatedBytes(
                    reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
                reply.set_payload(std::string(packed.begin(), packed.end()));
                reply.set_compressed(true);
            } else {
                reply.set_payload(payload);
            }
        }
        std::string frame = frameOf(reply.SerializeAsString());
        bool pair;
        {
            std::lock_guard lock(mutex);
            pair = pairReplies;
            // A frame has at least its header byte, so an empty heldReply means none is waiting.
            // The first reply of a pair returns here, before the switch below: Twice and Split
            // take effect only when scripted for the second, and then act on both frames joined.
            if (pair && heldReply.empty()) {
                heldReply = frame;
                return true;
            }
            if (pair) {
                frame = heldReply + frame;
                heldReply.clear();
            }
        }
        switch (script.fault) {
            case CrmReply::Fault::Twice:
                // The first copy leaves with the replies gathered before it; the second waits in
                // `out` for the next flush, which makes two writes.
                out += frame;
                if (!flush(c, out)) return false;
                out += frame;
                return true;
            case CrmReply::Fault::Split: {
                // A frame of 11 bytes is cut into 5 and 6. The pause lets the client read the
                // first part by itself and find an incomplete frame.
                std::size_t half = frame.size() / 2;
                out.append(frame, 0, half);
                if (!flush(c, out)) return false;
                sleepFor(0.05);
                return writeAll(c, std::string_view(frame).substr(half));
            }
            default:
                out += frame;
                return true;
        }
    }

    // Runs on the connection's own thread; the shared pointer is held by value, so the Connection
    // outlives the loop.
    void serve(std::shared_ptr<Connection> c) {
        int one = 1;
        // Without this the kernel may hold a small write back until the previous one is
        // acknowledged, which would blur the separate writes of Split and Twice.
        setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (ctx) {
            // Bounds each blocking read of the handshake to ten seconds, so a client that connects
            // and stays silent cannot hold the thread for good.
            timeval tv{10, 0};
            setsockopt(c->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            c->ssl = SSL_new(ctx);
            SSL_set_fd(c->ssl, c->fd);
            if (SSL_accept(c->ssl) != 1) {
                std::lock_guard lock(mutex);
                c->clientClosed = true;
                return;
            }
        }
        if (c->readLimit) {
            // Small, so that the client's burst stays mostly on its side when this one ends.
            int small = 4096;
            setsockopt(c->fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        std::size_t total = 0;
        std::string pending;
        char buf[65536];
        while (!stopping) {
            std::size_t room = sizeof buf;
            // Never asks for more than the limit leaves: with 100000 allowed and 65536 read, the
            // next read takes at most 34464. The loop ends when the total reaches the limit, so
            // the subtraction does not wrap.
            if (c->readLimit) room = std::min(room, c->readLimit->bytes - total);
            // TLS may have decrypted more than the last read took. Those bytes no longer show on
            // the socket, so polling for them could wait for data that is already here.
            if (!(c->ssl && SSL_pending(c->ssl) > 0)) {
                pollfd p{c->fd, POLLIN, 0};
                // The short timeout is what lets the loop notice `stopping` on an idle connection.
                int r = ::poll(&p, 1, 20);
                if (r == 0) continue;
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) break;
            }
            long n = c->ssl ? SSL_read(c->ssl, buf, int(room)) : ::recv(c->fd, buf, room, 0);
            if (n <= 0) {
                if (c->ssl) {
                    int e = SSL_get_error(c->ssl, int(n));
                    // Part of a TLS record has arrived, or the receive timed out; neither means
                    // the connection is over.
                    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) continue;
                } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                    continue;
                }
                break;
            }
            {
                // Kept before any framing, so received() also shows partial and corrupt frames.
                std::lock_guard lock(mutex);
                if (recording) c->received.append(buf, std::size_t(n));
            }
            pending.append(buf, std::size_t(n));
            // Comes before the limit check, so frames that fit whole within the limit are answered
            // before the reset or the stall.
            if (!cutFrames(*c, pending)) break;
            total += std::size_t(n);
            if (c->readLimit && total >= c->readLimit->bytes) {
                if (c->readLimit->stall) {
                    waitForClientClose(*c);
                    break;
                }
                linger l{1, 0};
                setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                break;
            }
        }
        {
            std::lock_guard lock(mutex);
            // Set however the loop ended, also after a reset from this side or a stop.
            c->clientClosed = true;
        }
        closeConnection(*c);  // with a zero linger (reset fault) this sends RST
    }

    // Reads nothing more: the client's bytes stay in the buffers until it closes.
    void waitForClientClose(Connection& c) {
        while (!stopping) {
            // POLLIN is left out on purpose: unread bytes are waiting, and it would make every
            // poll return at once. POLLRDHUP reports the client's close without reading them.
            pollfd p{c.fd, POLLRDHUP, 0};
            if (::poll(&p, 1, 20) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return;
        }
    }

    // Cuts every whole frame off `pending` and answers it, the replies in one write; false when
    // the connection should end.
    bool cutFrames(Connection& c, std::string& pending) {
        std::string out;
        bool keep = answerFrames(c, pending, out);
        // The flush comes first in the condition, so replies to good frames still go out when a
        // later frame in the same read is corrupt.
        return flush(c, out) && keep;
    }

    // Works through `pending` with a cursor and stops at the first incomplete frame, which stays
    // for the next read. On false the buffer is left as it is, since the connection ends.
    bool answerFrames(Connection& c, std::string& pending, std::string& out) {
        std::size_t cursor = 0;
        while (cursor < pending.size()) {
            std::uint64_t length = 0;
            std::size_t header = 0;
            bool complete = false;
            for (; cursor + header < pending.size() && header < 5; ++header) {
                auto byte = std::uint8_t(pending[cursor + header]);
                // The reverse of frameOf(): AC 02 gives 44, then 2 << 7 added, so 300. Five bytes
                // carry up to 35 bits, hence the 64-bit type.
                length |= std::uint64_t(byte & 0x7F) << (7 * header);
                if (!(byte & 0x80)) {
                    complete = true;
                    ++header;
                    break;
                }
            }
            if (!complete) {
                if (header >= 5) return false;  // corrupt header: hang up
                break;
            }
            // Checked before waiting for the body, or an oversized frame would be collected first.
            if (length > kMaxFrame) return false;
            // The body has not all arrived: 10 bytes left with a header of 1 and a length of 12
            // leaves 9, so the frame waits. Subtracting on this side avoids an overflowing sum.
            if (pending.size() - cursor - header < length) break;
            std::string raw = pending.substr(cursor + header, std::size_t(length));
            cursor += header + std::size_t(length);
            api::Message request;
            CrmFrame frame;
            frame.raw = raw;
            frame.connection = c.index;
            // An envelope that does not parse is still recorded, with its raw bytes and the unset
            // action 0xFFFFFFFF, but gets no answer.
            frame.parsed = request.ParseFromString(raw);
            if (frame.parsed) {
                if (request.has_action()) frame.action = request.action();
                if (request.has_correlation_id()) frame.correlationId = request.correlation_id();
                if (request.has_session_id()) frame.sessionId = request.session_id();
                if (request.has_payload()) frame.payload = request.payload();
                frame.compressed = request.compressed();
                if (request.has_requires_response())
                    frame.requiresResponse = request.requires_response();
            }
            std::function<void(const std::string&)> tell;
            {
                std::lock_guard lock(mutex);
                if (recording)
                    frames.push_back(frame);
                else
                    ++unrecordedFrames;
                // Copied under the lock and called after it is released, so an observer can use
                // the peer's own methods without deadlock. Recording precedes the answer, so a
                // client holding its reply can count on frameCount() including the request.
                tell = observer;
            }
            if (tell) tell(CrmPeer::describe(frame));
            if (frame.parsed && !answer(c, request, out)) return false;
        }
        pending.erase(0, cursor);
        return true;
    }

    void acceptLoop() {
        while (!stopping) {
            pollfd p{listenFd, POLLIN, 0};
            // Timeouts and errors both go round again, which checks `stopping` at least about
            // every 20 ms while no client connects.
            if (::poll(&p, 1, 20) <= 0) continue;
            // Close-on-exec keeps child processes from inheriting the socket and holding the
            // connection open after this side closes it.
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            auto c = std::make_shared<Connection>();
            c->fd = fd;
            {
                std::lock_guard lock(mutex);
                c->readLimit = std::exchange(nextReadLimit, std::nullopt);
                if (!c->readLimit) c->readLimit = everyReadLimit;
                // Read before the push, so it equals the position the connection gets.
                c->index = connections.size();
                connections.push_back(c);
            }
            // Started last, when the limit and the index are in place; the thread reads both
            // without locking.
            c->thread = std::thread([this, c] { serve(c); });
        }
    }

    // Frees the TLS object before its descriptor, which SSL_free leaves open. The fields are reset
    // under the mutex, so a second call does nothing.
    void closeConnection(Connection& c) {
        std::lock_guard lock(mutex);
        if (c.ssl) SSL_free(c.ssl);
        c.ssl = nullptr;
        if (c.fd >= 0) ::close(c.fd);
        c.fd = -1;
    }
};

CrmPeer::CrmPeer() : impl_(std::make_shared<Impl>()) {}

// Common end of both start methods. The context goes into Impl first, so it is freed with it when
// listening fails; the accept thread starts last, once the fields it reads are set.
static std::unique_ptr<CrmPeer> launch(std::unique_ptr<CrmPeer> peer, CrmPeer::Impl* impl,
                                       SSL_CTX* ctx, int port) {
    // Applies to the whole process: writing to a client that has gone would otherwise raise
    // SIGPIPE and end the program rather than return an error.
    std::signal(SIGPIPE, SIG_IGN);
    impl->ctx = ctx;
    impl->port = port;
    impl->listenFd = listenOnLoopback(impl->port);
    if (impl->listenFd < 0) {
        std::fprintf(stderr, "crm peer: cannot listen\n");
        return nullptr;
    }
    impl->acceptThread = std::thread([impl] { impl->acceptLoop(); });
    return peer;
}

std::unique_ptr<CrmPeer> CrmPeer::startTcp(int port) {
    std::unique_ptr<CrmPeer> peer(new CrmPeer);
    // Fetched before the call, because arguments have no fixed order of evaluation and the move
    // could empty `peer` first.
    auto* impl = peer->impl_.get();
    return launch(std::move(peer), impl, nullptr, port);
}

std::unique_ptr<CrmPeer> CrmPeer::startTls(const Certificate& certificate, int port) {
    SSL_CTX* ctx = newServerTlsContext(certificate, "crm peer");
    if (!ctx) return nullptr;
    std::unique_ptr<CrmPeer> peer(new CrmPeer);
    auto* impl = peer->impl_.get();
    return launch(std::move(peer), impl, ctx, port);
}

CrmPeer::~CrmPeer() {
    stop();
}

int CrmPeer::port() const {
    return impl_->port;
}

void CrmPeer::setReply(std::uint32_t action, CrmReply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->replies[action] = std::move(reply);
}

void CrmPeer::queueReply(std::uint32_t action, CrmReply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->queuedReplies[action].push_back(std::move(reply));
}

void CrmPeer::setFrameObserver(std::function<void(const std::string& line)> observer) {
    std::lock_guard lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

// frames() locks and returns a copy, so this must not hold the mutex itself, and the describing
// runs without it.
std::vector<std::string> CrmPeer::decodedLog() const {
    std::vector<std::string> out;
    for (const auto& frame : frames()) out.push_back(describe(frame));
    return out;
}

void CrmPeer::clearReplies() {
    std::lock_guard lock(impl_->mutex);
    impl_->replies.clear();
    impl_->queuedReplies.clear();
}

void CrmPeer::setPairReplies(bool pair) {
    std::lock_guard lock(impl_->mutex);
    impl_->pairReplies = pair;
}

// Touches only connections accepted afterwards, since each takes its copy of the limit on accept.
void CrmPeer::resetAfterReading(std::size_t bytes, bool everyConnection) {
    std::lock_guard lock(impl_->mutex);
    (everyConnection ? impl_->everyReadLimit : impl_->nextReadLimit) = ReadLimit{bytes, false};
}

void CrmPeer::stallAfterReading(std::size_t bytes) {
    std::lock_guard lock(impl_->mutex);
    // Shares the slot with a single-connection resetAfterReading(): if both are called before a
    // client connects, the later call wins.
    impl_->nextReadLimit = ReadLimit{bytes, true};
}

void CrmPeer::setRecording(bool keep) {
    std::lock_guard lock(impl_->mutex);
    impl_->recording = keep;
}

std::vector<CrmFrame> CrmPeer::frames() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->frames.begin(), impl_->frames.end()};
}

std::size_t CrmPeer::frameCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->frames.size() + impl_->unrecordedFrames;
}

std::size_t CrmPeer::connectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections.size();
}

// An unknown connection gives an empty string, the same as one that has sent nothing;
// connectionCount() tells them apart.
std::string CrmPeer::received(std::size_t connection) const {
    std::lock_guard lock(impl_->mutex);
    return connection < impl_->connections.size() ? impl_->connections[connection]->received
                                                  : std::string();
}

bool CrmPeer::clientClosed(std::size_t connection) const {
    std::lock_guard lock(impl_->mutex);
    return connection < impl_->connections.size() && impl_->connections[connection]->clientClosed;
}

void CrmPeer::stop() {
    if (impl_) peers::stopPeer(*impl_);
}

// Listens on port 0 to learn which port the system picks, then closes it. The number is not
// reserved afterwards, so use it soon.
int CrmPeer::unusedPort() {
    int port = 0;
    int fd = listenOnLoopback(port);
    if (fd >= 0) ::close(fd);
    return port;
}

std::optional<std::string> CrmPeer::settingsPayload(const std::string& json) {
    auto parsed = base::parseJson(json);
    if (!parsed || !parsed->isDictionary()) return std::nullopt;
    api::GetUserOffersResponse r;
    // Each value is turned back into JSON text: {"a":{"launches":3}} gives one setting with id and
    // name "a" and the text {"launches":3}. An empty object gives an empty payload, not nullopt.
    for (const auto& [id, value] : *parsed->getDictionary()) {
        auto* setting = r.add_settings();
        setting->set_setting_id(id);
        setting->set_name(id);
        setting->set_settings(base::toJson(value));
        setting->set_param(0);
        setting->set_type("default");
    }
    return r.SerializeAsString();
}

std::string CrmPeer::largeSettingsPayload(std::size_t count, std::size_t valueBytes) {
    // The records lack their closing brace so that the padding can be added as a last member; the
    // loop closes them.
    static const char* const kValues[] = {
        R"({"type":"app","title":"An application","app_id":"1234567","state":"sale")",
        R"({"type":"tag","name":"cohort","value":"b")",
        R"({"type":"alert_offer","priority":5,"checkpoint":"app_launched")",
    };
    // For 3 bytes this is ,"padding":"xxx" and for 0 nothing, which leaves valid JSON either way.
    const std::string padding =
        valueBytes ? R"(,"padding":")" + std::string(valueBytes, 'x') + '"' : std::string();
    // One setting at a time: serialized replies join into one by concatenation.
    api::GetUserOffersResponse one;
    auto* setting = one.add_settings();
    setting->set_type("default");
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        // The one setting is overwritten on each pass, so memory beyond the output stays small.
        // Setting 250 becomes large-250, with the second record (250 % 3 = 1) and param 50.
        setting->set_setting_id("large-" + std::to_string(i));
        setting->set_name(setting->setting_id());
        setting->set_settings(kValues[i % std::size(kValues)] + padding + "}");
        setting->set_param(std::int32_t(i % 100));
        one.AppendToString(&out);
    }
    return out;
}

// Fixed data, the same on every call, so a test can compare what the client shows with it. Sign-up
// and login give an empty string here, as their replies carry numbered ids and are built in
// sessionPayload().
std::string CrmPeer::defaultPayload(std::uint32_t action) {
    if (action == crm_action::kGetUserOffers) {
        api::GetUserOffersResponse r;
        auto* banner = r.add_settings();
        banner->set_setting_id("setting-1");
        banner->set_name("banner");
        banner->set_settings(R"({"type":"banner","url":"https://example.test/offer"})");
        banner->set_param(11);
        banner->set_type("default");
        auto* rate = r.add_settings();
        rate->set_setting_id("setting-2");
        rate->set_name("rate_us");
        rate->set_settings(R"({"launches":3})");
        rate->set_param(12);
        rate->set_type("rate");
        return r.SerializeAsString();
    }
    if (action == crm_action::kGetUserAttributes) {
        api::GetUserAttributesResponse r;
        auto* a = r.add_attributes();
        a->set_name("workouts_done");
        a->mutable_value()->set_long_value(42);
        return r.SerializeAsString();
    }
    return {};
}

}  // namespace peers
