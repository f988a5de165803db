/*
 * Serves scripted files of patterned bytes over plain HTTP, with control over ranges, lengths and
 * broken transfers. One thread accepts, and each connection gets its own thread, which reads the
 * request head, looks up the path's script, records the request, replies and shuts the socket
 * down. One mutex guards the scripts, the records, the timestamp body and the connection list. The
 * waiting loops wake at least every 20 ms to look at the stop flag.
 */
#include "webhost/FilePeer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "toolkit/HttpPeer.h"
#include "toolkit/PeerSockets.h"

namespace peers {

namespace {

struct Connection {
    int fd = -1;
    std::thread thread;
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "bytes=N-" gives N; anything else none.
std::optional<std::uint64_t> rangeStart(const std::string& range) {
    // For "bytes=100-" the dash is at 9 and the digits from 6 up to it give 100. What follows the
    // dash is not read. A suffix range such as "bytes=-5" has its dash right after the prefix and
    // gives none.
    const std::string prefix = "bytes=";
    if (range.rfind(prefix, 0) != 0) return std::nullopt;
    std::size_t dash = range.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size()) return std::nullopt;
    std::uint64_t n = 0;
    for (std::size_t i = prefix.size(); i < dash; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(range[i]))) return std::nullopt;
        n = n * 10 + std::uint64_t(range[i] - '0');
    }
    return n;
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 404:
            return "Not Found";
        case 416:
            return "Range Not Satisfiable";
        default:
            return "Status";
    }
}

}  // namespace

struct FilePeer::Impl {
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Connection>> connections;
    std::map<std::string, FileScript> scripts;
    std::string timestampBody = "{\"Result\": {\"Timestamp\": 1768471200}}";
    std::vector<FileRequestRecord> records;

    // Takes the mutex itself, so the caller must not hold it. The -1 makes a second call harmless
    // and tells serve that the descriptor is gone.
    void closeConnection(Connection& c) {
        std::lock_guard lock(mutex);
        if (c.fd >= 0) ::close(c.fd);
        c.fd = -1;
    }

    // The request head, up to the blank line; "" when the client went away.
    std::string readHead(int fd) {
        std::string head;
        char buf[4096];
        // The short poll keeps a silent client from holding up a stop, and the size limit ends a
        // head that never reaches its blank line. In both cases the text read so far is returned.
        while (!stopping && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            long n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return {};
            head.append(buf, std::size_t(n));
        }
        return head;
    }

    // Records the request (before the reply, so a client that has its answer finds it), then
    // writes the reply.
    void send(int fd, FileRequestRecord& record, int status,
              const std::vector<std::string>& headers, const std::string& body) {
        record.status = status;
        {
            // Held for the record alone: writing to a slow client under the lock would block the
            // other connections.
            std::lock_guard lock(mutex);
            records.push_back(record);
        }
        std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
        for (const auto& h : headers) out += h + "\r\n";
        out += "Connection: close\r\n\r\n" + body;
        writeAllTo(fd, nullptr, out, stopping);
    }

    void answer(int fd, FileRequestRecord& record) {
        if (record.path == "/timestamp.php") {
            std::string body;
            {
                std::lock_guard lock(mutex);
                body = timestampBody;
            }
            send(fd, record, 200,
                 {"Content-Type: application/json",
                  "Content-Length: " + std::to_string(body.size())},
                 body);
            return;
        }
        FileScript script;
        bool known = false;
        {
            std::lock_guard lock(mutex);
            auto it = scripts.find(record.path);
            if (it != scripts.end()) {
                known = true;
                // Copied before the count goes down, so the request that uses the last cut is
                // still cut. With cutTimes 2 the first two requests are cut and the third gets the
                // whole body; with -1 the count never moves and the cut stays.
                script = it->second;
                if (it->second.cutTimes > 0 && --it->second.cutTimes == 0)
                    it->second.cutAfterBytes.reset();
            }
        }
        if (!known || script.status != 200) {
            int status = known ? script.status : 404;
            std::string body = "no file here (" + std::to_string(status) + ")";
            send(fd, record, status,
                 {"Content-Type: text/plain", "Content-Length: " + std::to_string(body.size())},
                 body);
            return;
        }
        std::uint64_t from = 0;
        int status = 200;
        std::vector<std::string> headers{"Content-Type: application/octet-stream"};
        auto start = rangeStart(record.range);
        // With size 1000, a start of 999 is served and 1000 gets 416. This also keeps the
        // subtractions below from wrapping, since a start that passes is less than size, and an
        // empty file refuses every range.
        if (start && script.honourRange && *start >= script.size) {
            std::string body = "range not satisfiable";
            send(fd, record, 416,
                 {"Content-Type: text/plain", "Content-Length: " + std::to_string(body.size()),
                  "Content-Range: bytes */" + std::to_string(script.size)},
                 body);
            return;
        }
        if (start && script.honourRange) {
            from = *start;
            status = 206;
            headers.push_back("Content-Range: bytes " + std::to_string(from) + "-" +
                              std::to_string(script.size - 1) + "/" + std::to_string(script.size));
        }
        // With size 1000 and "bytes=400-" the length is 600 and Content-Range says 400-999/1000. A
        // cut at 100 still announces 600 but sends 100 bytes, so the client sees a broken
        // transfer; a cut beyond the length changes nothing.
        std::uint64_t length = script.size - from;
        if (script.sendLength) headers.push_back("Content-Length: " + std::to_string(length));
        std::uint64_t sent =
            script.cutAfterBytes ? std::min(*script.cutAfterBytes, length) : length;
        send(fd, record, status, headers, patternBytes(from, std::size_t(sent)));
    }

    void serve(std::shared_ptr<Connection> c) {
        int one = 1;
        setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string head = readHead(c->fd);
        if (head.empty()) return;
        FileRequestRecord record;
        std::size_t lineEnd = head.find("\r\n");
        record.requestLine = head.substr(0, lineEnd);
        std::size_t sp1 = record.requestLine.find(' ');
        std::size_t sp2 = record.requestLine.find(' ', sp1 + 1);
        if (sp1 != std::string::npos && sp2 != std::string::npos)
            record.path = record.requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        // Scripts are looked up without the query: "/a.bin?x=1" becomes "/a.bin". Without a "?"
        // the whole path stays.
        record.path = record.path.substr(0, record.path.find('?'));
        std::size_t pos = lineEnd + 2;
        while (pos < head.size()) {
            std::size_t end = head.find("\r\n", pos);
            if (end == std::string::npos || end == pos) break;
            std::string line = head.substr(pos, end - pos);
            std::size_t colon = line.find(':');
            if (colon != std::string::npos && lower(line.substr(0, colon)) == "range") {
                std::size_t v = line.find_first_not_of(' ', colon + 1);
                record.range = v == std::string::npos ? "" : line.substr(v);
            }
            pos = end + 2;
        }
        answer(c->fd, record);
        // Shutdown tells the client that the body has ended, which it needs when no length was
        // sent. The descriptor stays reserved until closeConnection, and the lock keeps that from
        // closing it between the test and the call.
        std::lock_guard lock(mutex);
        if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
    }

    void acceptLoop() {
        while (!stopping) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) continue;
            auto c = std::make_shared<Connection>();
            c->fd = fd;
            {
                // Listed before its thread starts, so a connection being served can be found in
                // the list.
                std::lock_guard lock(mutex);
                connections.push_back(c);
            }
            c->thread = std::thread([this, c] { serve(c); });
        }
    }
};

FilePeer::FilePeer() : impl_(std::make_shared<Impl>()) {}

std::unique_ptr<FilePeer> FilePeer::start(int port) {
    // Without this, writing to a client that has hung up could kill the whole process. The setting
    // is process-wide and stays after the peer has gone.
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<FilePeer> peer(new FilePeer);
    Impl* impl = peer->impl_.get();
    impl->port = port;
    impl->listenFd = listenOnLoopback(impl->port);
    if (impl->listenFd < 0) {
        std::fprintf(stderr, "file peer: cannot listen\n");
        // Returning null destroys the peer, so stop() runs here too, with no socket and no accept
        // thread.
        return nullptr;
    }
    // The thread holds a bare pointer, so it must have ended before Impl is destroyed.
    impl->acceptThread = std::thread([impl] { impl->acceptLoop(); });
    return peer;
}

FilePeer::~FilePeer() {
    stop();
}

void FilePeer::stop() {
    // Reached again from the destructor after an explicit stop(), so stopPeer has to bear a second
    // call.
    stopPeer(*impl_);
}

int FilePeer::port() const {
    return impl_->port;
}

std::string FilePeer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

void FilePeer::serve(const std::string& path, FileScript script) {
    std::lock_guard lock(impl_->mutex);
    // Replaces the old script along with its remaining cut count; a request already being answered
    // keeps its own copy.
    impl_->scripts[path] = script;
}

void FilePeer::setTimestampBody(std::string body) {
    std::lock_guard lock(impl_->mutex);
    impl_->timestampBody = std::move(body);
}

std::vector<FileRequestRecord> FilePeer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records;
}

}  // namespace peers
