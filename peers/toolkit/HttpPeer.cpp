/*
 * Runs an httplib server on a loopback port and answers from a table of routes that can grow while
 * it runs. A worker hands each request to Impl::handle, which logs it, shows it to the observer,
 * finds the first matching route and calls its handler; Impl::send then turns the PeerReply into a
 * whole or streamed response. Routes, log and observer share one mutex. The stopping flag cuts
 * delays and streams short, so it has to be set before the listening thread is joined.
 */
#include "toolkit/HttpPeer.h"

#include "toolkit/Glob.h"
#include "toolkit/PeerSockets.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace peers {

namespace {

// The unsigned char parameter matters: tolower is undefined for negative char values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

struct Route {
    std::string method;
    std::string pattern;
    HttpPeer::Handler handler;
};

// The server's workers, made as connections need them, up to `limit`: a connection never waits
// while fewer than `limit` are open, and a peer that serves a few connections makes a few
// threads rather than the whole pool (a thread's start is costly in a sanitized test process).
class GrowingPool : public httplib::TaskQueue {
  public:
    explicit GrowingPool(std::size_t limit) : limit_(limit) {}

    // Compares the queue with the idle count because a notified worker counts as idle until it
    // wakes. With one idle worker and two tasks queued in quick succession, 2 > 1 starts a second
    // thread instead of leaving the second task behind the first. At the limit a task waits for a
    // worker to finish.
    void enqueue(std::function<void()> task) override {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        if (!stopping_ && tasks_.size() > idle_ && threads_.size() < limit_)
            threads_.emplace_back([this] { work(); });
        else
            ready_.notify_one();
    }

    // Runs what is queued, then joins every worker.
    void shutdown() override {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            // The threads are moved out so that the joins happen without the mutex, which workers
            // need in order to finish.
            threads.swap(threads_);
        }
        ready_.notify_all();
        for (auto& thread : threads) thread.join();
    }

  private:
    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ++idle_;
                ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                --idle_;
                // Waking with nothing queued happens only when stopping, so the queue is drained
                // before a worker leaves.
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs outside the lock: a task may last as long as its connection.
            task();
        }
    }

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace

std::string patternBytes(std::uint64_t offset, std::size_t count) {
    std::string out(count, '\0');
    for (std::size_t i = 0; i < count; ++i) out[i] = patternByte(offset + i);
    return out;
}

// A view into one shared buffer that is never freed before exit, so callers may keep it while they
// send. The count is held to 1 through 64 KiB. The offset is reduced to its place in the period
// (kPatternPeriod + 5 starts at 5), and the extra 64 KiB after the period lets the longest view
// start at any place in it.
std::string_view patternView(std::uint64_t offset, std::size_t count) {
    constexpr std::size_t kLongest = 64 * 1024;
    // One period and the longest view after it, made once.
    static const std::string held = patternBytes(0, kPatternPeriod + kLongest);
    count = std::min(std::max<std::size_t>(count, 1), kLongest);
    return std::string_view(held).substr(offset % kPatternPeriod, count);
}

// Compares exactly, which works because handle stores the names in lower case. The first of
// repeated headers wins, and a missing one looks the same as an empty one.
std::string PeerRequest::header(const std::string& lowerCaseName) const {
    for (const auto& [k, v] : headers)
        if (k == lowerCaseName) return v;
    return {};
}

// Names are case-sensitive here; the first of repeated parameters wins.
std::string PeerRequest::param(const std::string& name) const {
    for (const auto& [k, v] : params)
        if (k == name) return v;
    return {};
}

PeerReply PeerReply::json(std::string body, int status) {
    PeerReply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = "application/json";
    return r;
}

PeerReply PeerReply::text(std::string body, int status) {
    PeerReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

PeerReply PeerReply::redirect(std::string location, int status) {
    PeerReply r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

PeerReply PeerReply::endlessBody() {
    PeerReply r;
    r.endless = true;
    r.contentType = "application/octet-stream";
    return r;
}

// A size of 0 is not treated as generated: send then answers with the empty body.
PeerReply PeerReply::generated(std::uint64_t size) {
    PeerReply r;
    r.generatedSize = size;
    r.contentType = "application/octet-stream";
    return r;
}

// The mutex guards routes, log and observer. The stopping flag is atomic because pauses and
// streams read it without the lock.
struct HttpPeer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool tls = false;
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    std::vector<Route> routes;
    std::vector<PeerRequest> log;
    std::function<void(const PeerRequest&)> observer;

    // Sleeps in small steps so that a stopping server never waits out a long delay.
    void pause(double seconds) {
        // No delay lasts over 60 seconds, whatever the reply asks for.
        auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration<double>(std::min(seconds, 60.0));
        while (!stopping && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        PeerRequest r;
        r.method = req.method;
        r.path = req.path;
        r.target = req.target;
        r.body = req.body;
        r.remotePort = req.remote_port;
        for (const auto& [k, v] : req.headers) r.headers.emplace_back(lower(k), v);
        for (const auto& [k, v] : req.params) r.params.emplace_back(k, v);
        for (const auto& [k, f] : req.files)
            r.parts.push_back({f.name, f.filename, f.content_type, f.content});

        // Copied out of the table so that it runs without the mutex: a slow handler does not block
        // other requests, and it may itself call requests() or route().
        Handler handler;
        {
            std::lock_guard lock(mutex);
            // Logged before the handler runs, so a client that has its reply can count on finding
            // the request in the log.
            log.push_back(r);
            // Runs under the mutex, so calls come one at a time and in log order. The observer
            // must not call back into members that take the same lock, such as requests().
            if (observer) observer(r);
            // The first match in order of registration wins, so a narrow pattern has to be added
            // before a wider one that covers it.
            for (const auto& route : routes) {
                if ((route.method == "*" || route.method == r.method) &&
                    globMatch(route.pattern, r.path)) {
                    handler = route.handler;
                    break;
                }
            }
        }
        PeerReply reply = handler ? handler(r) : PeerReply::text("not found", 404);
        if (reply.delaySeconds > 0) pause(reply.delaySeconds);
        send(std::move(reply), res);
    }

    // Picks one of four forms: an endless chunked stream, an empty body, a whole body in one go,
    // or a body of known length sent in pieces.
    void send(PeerReply reply, httplib::Response& res) {
        res.status = reply.status;
        for (const auto& [k, v] : reply.headers) res.set_header(k, v);
        if (reply.endless) {
            res.set_chunked_content_provider(
                reply.contentType,
                [this, offset = std::uint64_t(0)](size_t, httplib::DataSink& sink) mutable {
                    // Returning false ends the stream; without this check a client that keeps
                    // reading would hold up stop().
                    if (stopping) return false;
                    std::string_view piece = patternView(offset, 64 * 1024);
                    offset += piece.size();
                    return sink.write(piece.data(), piece.size());
                });
            return;
        }
        // A generated size takes precedence over any body text.
        bool generated = reply.generatedSize > 0;
        std::uint64_t size = generated ? reply.generatedSize : reply.body.size();
        if (size == 0) {
            res.set_content("", reply.contentType);
            return;
        }
        // The short way, for replies with no drop, pacing or generated bytes.
        if (!reply.dropAfterBytes && !generated && reply.chunkDelaySeconds <= 0) {
            res.set_content(reply.body, reply.contentType);
            return;
        }
        // The provider is called after this function has returned, so the reply must live on with
        // it.
        auto shared = std::make_shared<PeerReply>(std::move(reply));
        res.set_content_provider(
            size, shared->contentType,
            [this, shared, generated](size_t offset, size_t length, httplib::DataSink& sink) {
                if (stopping) return false;
                // The full size is announced but the connection ends early. With size 10000, a
                // drop after 5000 and pieces of 4096, the calls send 4096, then 904, then stop at
                // offset 5000.
                if (shared->dropAfterBytes && offset >= *shared->dropAfterBytes) return false;
                // Waits between pieces, not before the first.
                if (offset > 0 && shared->chunkDelaySeconds > 0) pause(shared->chunkDelaySeconds);
                // A chunk size of 0 counts as 1, so that each call makes progress.
                std::size_t n =
                    std::min<std::size_t>(length, std::max<std::size_t>(shared->chunkSize, 1));
                if (shared->dropAfterBytes)
                    n = std::min<std::size_t>(n, *shared->dropAfterBytes - offset);
                std::string_view piece = generated
                                             ? patternView(offset, n)
                                             : std::string_view(shared->body).substr(offset, n);
                return sink.write(piece.data(), piece.size());
            });
    }
};

HttpPeer::HttpPeer() : impl_(std::make_unique<Impl>()) {}

// Gives null when the server is not valid or no port can be bound; otherwise the peer returned
// owns the server and its listening thread.
std::unique_ptr<HttpPeer> HttpPeer::start(std::unique_ptr<httplib::Server> server, bool tls,
                                          int port) {
    std::signal(SIGPIPE, SIG_IGN);  // a client that has gone gives EPIPE, not the end of the test
    if (!server->is_valid()) {
        std::fprintf(stderr, "http peer: server not valid (certificate?)\n");
        return nullptr;
    }
    std::unique_ptr<HttpPeer> peer(new HttpPeer);
    Impl* impl = peer->impl_.get();
    impl->server = std::move(server);
    impl->tls = tls;
    httplib::Server& s = *impl->server;
    // High enough that a client can keep using one connection instead of being cut off after a few
    // requests.
    s.set_keep_alive_max_count(1000000);
    s.set_tcp_nodelay(true);
    s.set_keep_alive_timeout(5);
    // Each open connection holds a worker while it waits for its next request: a client's idle
    // keep-alive connections (a burst of a few dozen) must not leave a new connection (another
    // host name on this port) waiting out their timeout.
    s.new_task_queue = [] { return new GrowingPool(kWorkers); };
    s.set_read_timeout(10);
    s.set_write_timeout(10);
    // Holds a plain pointer to the Impl, which is sound because the destructor stops the server
    // and joins its thread before the Impl goes.
    httplib::Server::Handler handler = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->handle(req, res);
    };
    // httplib passes every path here, since matching against the routes is done in handle.
    s.Options(".*", handler).Get(".*", handler).Post(".*", handler).Put(".*", handler);
    s.Patch(".*", handler).Delete(".*", handler);
    // SO_REUSEADDR alone: a port in TIME_WAIT from a last run can be taken again, one another
    // server listens on cannot (the library's SO_REUSEPORT would share it with that server).
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // The given port is a wish: when it is taken or out of range, the system picks a free one, so
    // callers must ask port() for the real one.
    if (port > 0 && port <= 65535 && s.bind_to_port("127.0.0.1", port))
        impl->port = port;
    else
        impl->port = s.bind_to_any_port("127.0.0.1");
    if (impl->port <= 0) {
        std::fprintf(stderr, "http peer: cannot bind\n");
        return nullptr;
    }
    impl->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // Waits up to 5 seconds (500 steps of 10 ms) for the listening thread to come up, so that
    // callers can normally connect at once.
    for (int i = 0; i < 500 && !s.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return peer;
}

std::unique_ptr<HttpPeer> HttpPeer::startHttp(int port) {
    return start(std::make_unique<httplib::Server>(), false, port);
}

std::unique_ptr<HttpPeer> HttpPeer::startHttps(const Certificate& certificate, int port) {
    return start(std::make_unique<httplib::SSLServer>(certificate.certPath.c_str(),
                                                      certificate.keyPath.c_str()),
                 true, port);
}

HttpPeer::~HttpPeer() {
    stop();
}

void HttpPeer::route(const std::string& method, const std::string& pathPattern, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes.push_back({method, pathPattern, std::move(handler)});
}

// The handler keeps its own copy of the reply and gives out a fresh copy for each request.
void HttpPeer::route(const std::string& method, const std::string& pathPattern, PeerReply reply) {
    route(method, pathPattern, [reply](const PeerRequest&) { return reply; });
}

int HttpPeer::port() const {
    return impl_->port;
}
bool HttpPeer::isTls() const {
    return impl_->tls;
}

std::string HttpPeer::baseUrl(const std::string& host) const {
    return std::string(impl_->tls ? "https://" : "http://") + host + ":" +
           std::to_string(impl_->port);
}

// Returns a copy made under the lock, since workers may append at any moment.
std::vector<PeerRequest> HttpPeer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

std::size_t HttpPeer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log.size();
}

// Replaces the last observer. As observers run under this lock, the old one is neither running nor
// called again once this returns.
void HttpPeer::setRequestObserver(std::function<void(const PeerRequest&)> observer) {
    std::lock_guard lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

void HttpPeer::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

// The order matters: the flag first, to end pauses and streams, then the listener, then the open
// connections, and the join last. A second call finds no thread to join and does nothing more, so
// the destructor may follow an explicit stop.
void HttpPeer::stop() {
    if (!impl_ || !impl_->server) return;
    impl_->stopping = true;
    if (impl_->thread.joinable()) {
        impl_->server->stop();
        // Idle keep-alive connections would otherwise hold the stop for their whole timeout.
        shutdownAcceptedConnections(impl_->port);
        impl_->thread.join();
    }
}

}  // namespace peers
